#pragma once

#include "App/Podcasts/EpisodeFilterSortMenu.h"
#include "App/Podcasts/PodcastItems.h"
#include "Base/Model/ItemListModel.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace App {

// The all-episodes page (AllEpisodesView) of a podcast: every episode the podcast page handed over,
// in the podcast's stored filter and order (the full menu), narrowed by a search. It fetches
// nothing: it works on the list it was given for its whole life. An episode whose progress moves
// it in or out of the chosen filter (marked finished, or played on) shows or goes at once.
//
// The search is case-insensitive and accent-sensitive: the query, lower-cased as typed (blanks
// kept), must be part of the episode's sort name, its lower-cased name, or its lower-cased plain
// text description, compared in their composed forms.
class AllEpisodesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString podcastId READ podcastId WRITE setPodcastId NOTIFY podcastIdChanged)
    // The podcast page's episodes, in the server's order.
    Q_PROPERTY(App::EpisodeList episodes READ episodes WRITE setEpisodes NOTIFY episodesChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The full menu: filters, orders and the direction, stored for the podcast.
    Q_PROPERTY(App::EpisodeFilterSortMenu *filterSort READ filterSort CONSTANT)
    // What the list shows.
    Q_PROPERTY(ItemListModel *visibleEpisodes READ visibleEpisodes CONSTANT)

public:
    explicit AllEpisodesController(QObject *parent = nullptr);
    explicit AllEpisodesController(Platform::UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] QString podcastId() const { return m_filterSort->podcastId(); }
    void setPodcastId(const QString &podcastId);
    [[nodiscard]] EpisodeList episodes() const { return EpisodeList(m_episodes); }
    void setEpisodes(const EpisodeList &episodes);
    [[nodiscard]] const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] EpisodeFilterSortMenu *filterSort() const { return m_filterSort; }
    [[nodiscard]] ItemListModel *visibleEpisodes() const { return m_visible; }

    // Reads the podcast's stored settings again: each time the page comes on screen, so that a
    // choice stored meanwhile by another page shows.
    Q_INVOKABLE void reloadStored() { m_filterSort->reloadStored(); }

    // What the search looks in, lower-cased and composed: the sort name, the name and the plain
    // text of the description (empty without one).
    struct SearchTexts {
        QString sortName;
        QString name;
        QString description;

        [[nodiscard]] static SearchTexts of(const Episode &episode);
        // Whether a folded query is part of one of them, tried in that order; an empty query is
        // part of every text.
        [[nodiscard]] bool contain(const QString &query) const;
    };
    // A query as the search compares it: lower-cased (blanks kept) and composed.
    [[nodiscard]] static QString fold(const QString &text);
    // The search test for a query as typed.
    [[nodiscard]] static bool matchesQuery(const Episode &episode, const QString &query);

Q_SIGNALS:
    void podcastIdChanged();
    void episodesChanged();
    void queryChanged();

private:
    void update();
    void liveStateChanged(const QStringList &ids);
    // The episode's search texts, worked out once.
    [[nodiscard]] const SearchTexts &searchTexts(const Episode &episode);

    EpisodeFilterSortMenu *m_filterSort;
    ItemListModel *m_visible;
    QList<EpisodePtr> m_episodes;
    QString m_query;
    QHash<QString, SearchTexts> m_searchTexts; // by episode id
};

} // namespace App
