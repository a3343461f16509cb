#pragma once

#include <QUrl>

#include <memory>

class QNetworkReply;
class QNetworkRequest;

namespace Platform {

// The one rule for redirects of requests that carry the user's credentials (API requests, covers,
// track downloads, streams): a redirect is followed only to the same server (same scheme, host and
// port), or from http to https on the same host and the same port, or from port 80 to 443.
// Anywhere else the bearer token would go along to a server the user never named (the network
// layer passes a request's headers on to every hop).
[[nodiscard]] bool keepsCredentialsSafe(const QUrl &origin, const QUrl &target);

// Makes the request stop at each redirect, for followSafeRedirects to decide.
void stopAtRedirects(QNetworkRequest &request);

// Follows the reply's redirects that keepsCredentialsSafe allows (measured from the reply's first
// URL) and aborts the reply at the first other one; the flag it answers is then true. The request
// must have gone out through stopAtRedirects.
std::shared_ptr<const bool> followSafeRedirects(QNetworkReply *reply);

} // namespace Platform
