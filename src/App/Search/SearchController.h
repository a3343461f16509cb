#pragma once

#include "App/Components/ScreenController.h"
#include "Base/Client/AudiobookshelfClient.h"
#include "Base/Model/ItemListModel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace App {

// The search tab of either kind of library: every change of `query` searches the library
// `libraryId` on the server at once, and the hits show in four lists: audiobooks, podcasts, series
// and authors, each in the server's order. An empty or blank query searches nothing: the hits go,
// the answers of the searches under way are dropped, and `searched` is false again.
//
// Only the newest search writes: an answer that arrives after a newer search was started is
// dropped. While a search runs, the hits of the one before stay shown; a failed search shows its
// failure in their place (they were hits for another query). Until the first search `searched` is
// false (the screen invites a search; the state then means nothing); a search that finds nothing
// is the empty state.
class SearchController : public ScreenLoad<AudiobookshelfClient::SearchResult> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString libraryId READ libraryId WRITE setLibraryId NOTIFY libraryIdChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool searched READ searched NOTIFY searchedChanged)
    Q_PROPERTY(ItemListModel *audiobooks READ audiobooks CONSTANT)
    Q_PROPERTY(ItemListModel *podcasts READ podcasts CONSTANT)
    Q_PROPERTY(ItemListModel *series READ series CONSTANT)
    Q_PROPERTY(ItemListModel *authors READ authors CONSTANT)

public:
    using Load = std::function<QCoro::Task<AudiobookshelfClient::SearchResult>(QString query, QString libraryId)>;

    // Searches through the shared API client.
    explicit SearchController(QObject *parent = nullptr);
    explicit SearchController(Load load, QObject *parent = nullptr);

    [[nodiscard]] const QString &libraryId() const { return m_libraryId; }
    // Another library starts over: its hits are gone, and the query is searched there again.
    void setLibraryId(const QString &libraryId);
    [[nodiscard]] const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] bool searched() const { return m_searched; }
    [[nodiscard]] ItemListModel *audiobooks() const { return m_audiobooks; }
    [[nodiscard]] ItemListModel *podcasts() const { return m_podcasts; }
    [[nodiscard]] ItemListModel *series() const { return m_series; }
    [[nodiscard]] ItemListModel *authors() const { return m_authors; }

Q_SIGNALS:
    void libraryIdChanged();
    void queryChanged();
    void searchedChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(AudiobookshelfClient::SearchResult &&hits) override;
    bool discardContent() override;

private:
    void search();
    void invite();
    void clear();

    Load m_load;
    QString m_libraryId;
    QString m_query;
    bool m_searched = false;
    ItemListModel *m_audiobooks;
    ItemListModel *m_podcasts;
    ItemListModel *m_series;
    ItemListModel *m_authors;
};

} // namespace App
