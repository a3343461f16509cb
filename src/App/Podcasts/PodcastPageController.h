#pragma once

#include "App/Components/ScreenController.h"
#include "App/Podcasts/EpisodeFilterSortMenu.h"
#include "App/Podcasts/PodcastItems.h"
#include "Base/Model/ItemListModel.h"

#include <QtQml/qqmlregistration.h>

#include <functional>

namespace App {

// The podcast page (PodcastView): loads the podcast's episodes each time the page comes on screen
// and on refresh, and lists the first 15 of them in the podcast's stored filter and order.
//
// The page keeps every episode of the last successful load in the server's order: a filter chosen
// in the page's menu (the filter-only form), or stored meanwhile by another page and read at the
// next load, applies to that list at once, so the list always matches the filter it is labelled
// with. The all-episodes page gets the whole list and applies its own filter and order.
//
// A load re-reads the stored settings first, so an order chosen on the all-episodes page shows
// here when the user comes back. The episode count (header and toolbar) becomes the number of
// episodes the server returned, whatever the filter.
class PodcastPageController : public ScreenLoad<QList<EpisodePtr>> {
    Q_OBJECT
    QML_ELEMENT
    // The podcast shown; set once, when the page is made.
    Q_PROPERTY(ItemHandle podcast READ podcast WRITE setPodcast NOTIFY podcastChanged)
    Q_PROPERTY(QString podcastId READ podcastId NOTIFY podcastChanged)
    Q_PROPERTY(int episodeCount READ episodeCount NOTIFY episodeCountChanged)
    // The page's filter menu (filter-only form); its choice is stored for the podcast.
    Q_PROPERTY(App::EpisodeFilterSortMenu *filterSort READ filterSort CONSTANT)
    // The first `shownCount` episodes that pass the filter, in the chosen order.
    Q_PROPERTY(ItemListModel *episodes READ episodes CONSTANT)
    // How many episodes pass the filter (all of them, not only those shown).
    Q_PROPERTY(int matchingCount READ matchingCount NOTIFY listChanged)
    // Every episode of the last successful load, in the server's order, for the all-episodes page.
    Q_PROPERTY(App::EpisodeList allEpisodes READ allEpisodes NOTIFY listChanged)

public:
    static constexpr int shownCount = 15;
    using Load = std::function<QCoro::Task<QList<EpisodePtr>>(QString)>;

    // Loads from the shared API client; settings in the standard defaults.
    explicit PodcastPageController(QObject *parent = nullptr);
    PodcastPageController(Load load, Platform::UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] ItemHandle podcast() const { return m_podcast; }
    void setPodcast(const ItemHandle &podcast);
    [[nodiscard]] QString podcastId() const { return m_podcast.id(); }
    [[nodiscard]] int episodeCount() const;
    [[nodiscard]] EpisodeFilterSortMenu *filterSort() const { return m_filterSort; }
    [[nodiscard]] ItemListModel *episodes() const { return m_episodes; }
    [[nodiscard]] int matchingCount() const { return int(m_matching.size()); }
    [[nodiscard]] EpisodeList allEpisodes() const { return EpisodeList(m_all); }

    // The filtered and sorted episodes behind the list (all of them, not only those shown).
    [[nodiscard]] const QList<EpisodePtr> &matchingEpisodes() const { return m_matching; }

Q_SIGNALS:
    void podcastChanged();
    void episodeCountChanged();
    void listChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(QList<EpisodePtr> &&episodes) override;

private:
    // Applies the current filter and order to the kept list.
    void refilter();

    Load m_load;
    ItemHandle m_podcast;
    EpisodeFilterSortMenu *m_filterSort;
    ItemListModel *m_episodes;
    QList<EpisodePtr> m_all;
    QList<EpisodePtr> m_matching;
};

// The podcast loader (PodcastLoadView): fetches a podcast known only by its id, for the page that
// then shows it. Leaving the loader while it loads (another tab, another page above it) does not
// fail the load; a page popped meanwhile gets nothing.
class PodcastLoadController : public ScreenLoad<PodcastPtr> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString podcastId READ podcastId WRITE setPodcastId NOTIFY podcastIdChanged)
    // The podcast once it has loaded; an empty handle before.
    Q_PROPERTY(ItemHandle podcast READ podcast NOTIFY podcastChanged)

public:
    using Load = std::function<QCoro::Task<PodcastPtr>(QString)>;

    explicit PodcastLoadController(QObject *parent = nullptr);
    explicit PodcastLoadController(Load load, QObject *parent = nullptr);

    [[nodiscard]] const QString &podcastId() const { return m_podcastId; }
    void setPodcastId(const QString &podcastId);
    [[nodiscard]] ItemHandle podcast() const { return m_podcast; }

Q_SIGNALS:
    void podcastIdChanged();
    void podcastChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(PodcastPtr &&podcast) override;

private:
    Load m_load;
    QString m_podcastId;
    ItemHandle m_podcast;
};

} // namespace App
