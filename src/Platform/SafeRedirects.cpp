/*
 * Decides which redirects a reply may follow, and lets the reply go on or aborts it through Qt's
 * user-verified redirect policy.
 */
#include "Platform/SafeRedirects.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace Platform {

bool keepsCredentialsSafe(const QUrl &origin, const QUrl &target)
{
    if (origin.host().compare(target.host(), Qt::CaseInsensitive) != 0)
        return false;
    if (origin.scheme() == target.scheme()) {
        // A URL without a port counts as its scheme's default, so https on no port and on port 443
        // match.
        const int defaultPort = origin.scheme() == QLatin1String("https") ? 443 : 80;
        return origin.port(defaultPort) == target.port(defaultPort);
    }
    return origin.scheme() == QLatin1String("http") && target.scheme() == QLatin1String("https");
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
