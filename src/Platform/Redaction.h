#pragma once

#include <QString>
#include <QUrl>

namespace Platform {

// The URL as text with the value of every "token" query item replaced by "REDACTED", and any
// user info dropped: the only form in which a URL may be printed or logged.
QString redactedUrl(const QUrl &url);
// The same for URLs found inside free text (log lines of libraries).
QString redactUrlsInText(const QString &text);

// Puts every log line of the process, ours and the libraries' (Qt's own "Error transferring
// <url>" among them), through redactUrlsInText before the previous handler writes it.
void installRedactingMessageHandler();

} // namespace Platform
