#pragma once

#include <chrono>
#include <memory>

class QNetworkReply;

namespace Platform {

// Aborts the reply once `deadline` has passed from now, however its data trickles in (a transfer
// timeout starts over with each byte that arrives); the flag it answers is then true.
std::shared_ptr<const bool> abortAfter(QNetworkReply *reply, std::chrono::milliseconds deadline);

// The flag it answers turns true when the reply's TLS handshake fails because the server's
// certificate is not trusted here (an unknown authority, self-signed, expired, made out for
// another name); the reply then ends with SslHandshakeFailedError. Verification stays on.
std::shared_ptr<const bool> noteUntrustedCertificate(QNetworkReply *reply);

} // namespace Platform
