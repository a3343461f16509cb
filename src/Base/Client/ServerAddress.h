#pragma once

#include "Base/Model/Item.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

class QNetworkRequest;

// Every address of the signed-in server is built here: API requests, covers and author images,
// and the audio of tracks (streamed or downloaded). An instance is a fixed snapshot of the server
// address and the access token, held in memory only; the client makes a new one whenever either
// changes and shares it, so a request or a converted item keeps the one it started with.
//
// Covers and author images carry no token: whoever fetches one sends the token in the
// "Authorization" header through authorize(), and only to this server. Track addresses carry it
// as a "token" query item (the audio engine and the background transfers take a plain URL).
// Redirects of all of them follow Platform::keepsCredentialsSafe.
class ServerAddress final : public Item::ImageAddress {
public:
    using QueryItems = QList<std::pair<QString, QString>>;

    ServerAddress(std::optional<QUrl> serverUrl, std::optional<QString> token);

    [[nodiscard]] const std::optional<QUrl> &serverUrl() const { return m_serverUrl; }
    [[nodiscard]] bool hasToken() const { return m_token.has_value(); }
    // Whether the server address is an http or https URL with a host. Nothing is built without one.
    [[nodiscard]] bool isUsable() const;
    [[nodiscard]] static bool isUsableServerUrl(const QUrl &url);

    // An API request: the server address (its own path kept), then each of `path` percent-encoded
    // as exactly one segment (a "/" or "?" inside an id stays inside it), then the query items in
    // list order. Names and values are percent-encoded beyond the unreserved characters and
    // "!$'()*,;:@/?" ("+", "&", "=" and "#" included). None without a usable server, or when a
    // segment is "." or ".." (which URLs resolve).
    [[nodiscard]] std::optional<QUrl> requestUrl(const QStringList &path,
                                                 const std::optional<QueryItems> &query = std::nullopt) const;

    // A cover ("api/items/<id>/cover") or an author's image ("api/authors/<id>/image") with the
    // query item width=1000, typed `audiobookshelf`; none when requestUrl gives none.
    [[nodiscard]] std::optional<Item::Image> build(Kind kind, const QString &id) const override;

    // The audio of a track: the server address, then the track's content path percent-decoded
    // (nothing when that is not UTF-8) and encoded again as a path, then a "token" query item
    // (without value when no token is held). Empty without a usable server.
    [[nodiscard]] QUrl trackUrl(const QString &contentUrl) const;

    // Whether `url` is on this server: same scheme, host and port.
    [[nodiscard]] bool isOnServer(const QUrl &url) const;
    // Prepares a request that may carry the user's credentials: it stops at each redirect (for
    // Platform::followSafeRedirects), and gets "Authorization: Bearer <token>" when it goes to
    // this server and a token is held. Answers whether the header was set.
    bool authorize(QNetworkRequest &request) const;

private:
    std::optional<QUrl> m_serverUrl;
    std::optional<QString> m_token;
};
