/*
 * Replaces token values in URLs and in free text with REDACTED, and passes the process's Qt log
 * messages through the text form. The handler that was installed earlier is kept and receives the
 * rewritten message, so output still ends up where it did before.
 */
#include "Platform/Redaction.h"

#include <QRegularExpression>
#include <QtGlobal>
#include <QUrlQuery>

namespace Platform {

QString redactedUrl(const QUrl &url)
{
    QUrl copy = url;
    copy.setUserInfo(QString());
    if (copy.hasQuery()) {
        QUrlQuery query(copy);
        // Items are read and written fully encoded, so a value holding %26 is not decoded into a
        // separator on the way.
        const auto items = query.queryItems(QUrl::FullyEncoded);
        QUrlQuery redacted;
        for (const auto &[name, value] : items) {
            if (name.compare(QLatin1String("token"), Qt::CaseInsensitive) == 0)
                redacted.addQueryItem(name, QStringLiteral("REDACTED"));
            else
                redacted.addQueryItem(name, value);
        }
        copy.setQuery(redacted.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    return copy.toString(QUrl::FullyEncoded);
}

QString redactUrlsInText(const QString &text)
{
    // token=<anything up to a separator>, wherever it appears, and a bearer credential.
    static const QRegularExpression tokenItem(QStringLiteral("([?&;]token=)[^&#\\s\"']*"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral("(Bearer\\s+)[^\\s\"',]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(tokenItem, QStringLiteral("\\1REDACTED"));
    out.replace(bearer, QStringLiteral("\\1REDACTED"));
    return out;
}

namespace {
QtMessageHandler previousHandler = nullptr;

void redactingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString redacted = redactUrlsInText(message);
    if (previousHandler)
        previousHandler(type, context, redacted);
}
} // namespace

void installRedactingMessageHandler()
{
    static bool installed = false;
    // A second installation would get redactingHandler back as the previous handler, and every
    // message would then call itself without end.
    if (installed)
        return;
    installed = true;
    previousHandler = qInstallMessageHandler(redactingHandler);
}

} // namespace Platform
