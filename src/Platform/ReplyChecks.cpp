/*
 * Attaches observers to a network reply and hands back shared flags that tell, even after the
 * reply is gone, whether the deadline aborted it or TLS errors were reported.
 */
#include "Platform/ReplyChecks.h"

#include <QNetworkReply>
#include <QSslError>
#include <QTimer>

namespace Platform {

std::shared_ptr<const bool> abortAfter(QNetworkReply *reply, std::chrono::milliseconds deadline)
{
    auto passed = std::make_shared<bool>(false);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, passed] {
        if (reply->isFinished())
            return;
        *passed = true;
        // abort() emits finished before it returns, so the flag is set first for the handlers of
        // that signal.
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(deadline);
    return passed;
}

std::shared_ptr<const bool> noteUntrustedCertificate(QNetworkReply *reply)
{
    auto untrusted = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [untrusted](const QList<QSslError> &errors) {
        // Every error the handshake reports is about the server's certificate or its chain.
        *untrusted = *untrusted || !errors.isEmpty();
    });
    return untrusted;
}

} // namespace Platform
