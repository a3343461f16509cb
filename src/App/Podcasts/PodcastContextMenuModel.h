#pragma once

#include "App/Podcasts/EpisodeFilterSortMenu.h"
#include "Base/Model/Item.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace Platform {
class UserDefaults;
}

namespace App {

// What the podcast context menu shows and changes for the podcast it is open for: the preview's
// author and description, and the podcast's episode filter and order (the full menu form).
//
// A caller that knows the podcast's author or description hands them in (show()); one that knows
// only its id and name (an episode's page) hands in neither, and then appeared() fetches the
// podcast so that the preview can show them. Everything is of the podcast `podcastId` names: the
// fetched texts are kept for that id alone, and an answer for another podcast than the one now
// shown is dropped. The filter and order are read from the stored settings each time the menu
// opens (opened()), so that a choice made meanwhile on a podcast's pages shows.
class PodcastContextMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString podcastId READ podcastId NOTIFY podcastChanged)
    Q_PROPERTY(bool hasAuthor READ hasAuthor NOTIFY textsChanged)
    Q_PROPERTY(QString author READ author NOTIFY textsChanged)
    Q_PROPERTY(bool hasDescription READ hasDescription NOTIFY textsChanged)
    Q_PROPERTY(QString description READ description NOTIFY textsChanged)
    // The episode filter and order of the podcast.
    Q_PROPERTY(App::EpisodeFilterSortMenu *filterSort READ filterSort CONSTANT)
    // Fetches started and not yet ended.
    Q_PROPERTY(int fetching READ fetching NOTIFY fetchingChanged)

public:
    using Load = std::function<QCoro::Task<PodcastPtr>(QString)>;

    // Fetches from the shared API client; settings in the standard defaults.
    explicit PodcastContextMenuModel(QObject *parent = nullptr);
    PodcastContextMenuModel(Load load, Platform::UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] const QString &podcastId() const { return m_podcastId; }
    [[nodiscard]] bool hasAuthor() const { return m_author.has_value(); }
    [[nodiscard]] QString author() const { return m_author.value_or(QString()); }
    [[nodiscard]] bool hasDescription() const { return m_description.has_value(); }
    [[nodiscard]] QString description() const { return m_description.value_or(QString()); }
    [[nodiscard]] EpisodeFilterSortMenu *filterSort() const { return m_filterSort; }
    [[nodiscard]] int fetching() const { return m_fetching; }

    // The podcast now shown, with what the caller knows of it (an undefined or null value: not
    // known). The same podcast again keeps the texts fetched for it.
    Q_INVOKABLE void show(const QString &podcastId, const QVariant &author, const QVariant &description);
    // The content that carries the menu came on screen: without an author and a description, the
    // podcast is fetched (again each time, while the server has neither).
    Q_INVOKABLE void appeared();
    // The menu opens: the stored filter and order are read again.
    Q_INVOKABLE void opened();

Q_SIGNALS:
    void podcastChanged();
    void textsChanged();
    void fetchingChanged();

private:
    QCoro::Task<void> fetch(QString podcastId, quint64 generation);

    Load m_load;
    EpisodeFilterSortMenu *m_filterSort;
    QString m_podcastId;
    std::optional<QString> m_author;
    std::optional<QString> m_description;
    // Counts the podcasts shown, so that a late answer knows whether its podcast still is.
    quint64 m_generation = 0;
    int m_fetching = 0;
};

} // namespace App
