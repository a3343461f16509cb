#include "Base/Client/ServerAddress.h"

#include "Platform/SafeRedirects.h"

#include <QNetworkRequest>
#include <QStringDecoder>

namespace {

// Characters left as they are in a query name or value besides the unreserved ones; everything
// else is percent-encoded, so that a value reaches the server as given (a plain "+" would be read
// as a space).
const QByteArray &queryKeepCharacters()
{
    static const QByteArray keep = "!$'()*,;:@/?";
    return keep;
}

// The content path as the server gave it, percent-decoded; empty when that is not valid UTF-8.
QString decodedContentPath(const QString &contentUrl)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(contentUrl.toUtf8());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return decoded;
}

int defaultPort(const QUrl &url)
{
    return url.scheme() == QLatin1String("https") ? 443 : 80;
}

} // namespace

ServerAddress::ServerAddress(std::optional<QUrl> serverUrl, std::optional<QString> token)
    : m_serverUrl(std::move(serverUrl)), m_token(std::move(token))
{
}

bool ServerAddress::isUsableServerUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool ServerAddress::isUsable() const
{
    return m_serverUrl && isUsableServerUrl(*m_serverUrl);
}

std::optional<QUrl> ServerAddress::requestUrl(const QStringList &path, const std::optional<QueryItems> &query) const
{
    if (!isUsable())
        return std::nullopt;
    // The path is appended by hand, after the server's own path (a server served under a sub-path
    // keeps it).
    QString encodedPath = QString::fromLatin1(m_serverUrl->path(QUrl::FullyEncoded).toLatin1());
    for (const QString &segment : path) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
        if (!encodedPath.endsWith(QLatin1Char('/')))
            encodedPath += QLatin1Char('/');
        encodedPath += QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    QUrl url = *m_serverUrl;
    url.setFragment(QString());
    url.setPath(encodedPath, QUrl::StrictMode);
    if (query) {
        QString encodedQuery = url.query(QUrl::FullyEncoded);
        for (const auto &[name, value] : *query) {
            if (!encodedQuery.isEmpty())
                encodedQuery += QLatin1Char('&');
            encodedQuery += QString::fromLatin1(QUrl::toPercentEncoding(name, queryKeepCharacters()));
            encodedQuery += QLatin1Char('=');
            encodedQuery += QString::fromLatin1(QUrl::toPercentEncoding(value, queryKeepCharacters()));
        }
        url.setQuery(encodedQuery, QUrl::StrictMode);
    }
    return url;
}

std::optional<Item::Image> ServerAddress::build(Kind kind, const QString &id) const
{
    const bool cover = kind == Kind::itemCover;
    const QStringList path{QStringLiteral("api"), cover ? QStringLiteral("items") : QStringLiteral("authors"), id,
                           cover ? QStringLiteral("cover") : QStringLiteral("image")};
    const auto url = requestUrl(path, QueryItems{{QStringLiteral("width"), QStringLiteral("1000")}});
    if (!url)
        return std::nullopt;
    return Item::Image{*url, Item::Image::ImageType::audiobookshelf};
}

QUrl ServerAddress::trackUrl(const QString &contentUrl) const
{
    if (!isUsable())
        return {};
    QUrl url = *m_serverUrl;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString content = decodedContentPath(contentUrl);
    if (!content.isEmpty())
        path += content.startsWith(QLatin1Char('/')) ? content : QLatin1Char('/') + content;
    url.setPath(path, QUrl::DecodedMode);
    url.setFragment(QString());
    // Every character outside the unreserved ones is percent-encoded, so the token arrives as given.
    url.setQuery(m_token ? QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(*m_token))
                         : QStringLiteral("token"),
                 QUrl::StrictMode);
    return url;
}

bool ServerAddress::isOnServer(const QUrl &url) const
{
    if (!isUsable() || !url.isValid())
        return false;
    return url.scheme() == m_serverUrl->scheme()
        && url.host().compare(m_serverUrl->host(), Qt::CaseInsensitive) == 0
        && url.port(defaultPort(url)) == m_serverUrl->port(defaultPort(*m_serverUrl));
}

bool ServerAddress::authorize(QNetworkRequest &request) const
{
    Platform::stopAtRedirects(request);
    if (!m_token || !isOnServer(request.url()))
        return false;
    request.setRawHeader("Authorization", "Bearer " + m_token->toUtf8());
    return true;
}
