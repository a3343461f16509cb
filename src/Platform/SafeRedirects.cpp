#include "Platform/SafeRedirects.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace Platform {

namespace {

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

bool keepsCredentialsSafe(const QUrl &origin, const QUrl &target)
{
    if (origin.host().compare(target.host(), Qt::CaseInsensitive) != 0)
        return false;
    if (origin.scheme() == target.scheme())
        return portOf(origin) == portOf(target);
    if (origin.scheme() != QLatin1String("http") || target.scheme() != QLatin1String("https"))
        return false;
    // An upgrade keeps the port, or goes from the web's plain port to its TLS one. Any other port
    // of the same host may be another program altogether.
    const int from = portOf(origin);
    const int to = portOf(target);
    return from == to || (from == 80 && to == 443);
}

void stopAtRedirects(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
}

std::shared_ptr<const bool> followSafeRedirects(QNetworkReply *reply)
{
    auto refused = std::make_shared<bool>(false);
    // The origin is copied now, because the reply's URL changes with each hop and the comparison
    // must stay with the first.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin = reply->url(), refused](const QUrl &target) {
        if (keepsCredentialsSafe(origin, target)) {
            Q_EMIT reply->redirectAllowed();
        } else {
            *refused = true;
            reply->abort();
        }
    });
    return refused;
}

} // namespace Platform
