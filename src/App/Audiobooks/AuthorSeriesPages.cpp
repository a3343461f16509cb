/*
 * Provides the models behind the author page, the series page, the loaders that find an author or
 * a series by id, and the authors list. Each one splits its work in two: fetch returns a function
 * that makes the request from ids copied at that moment, and apply takes the answer, publishes it
 * and reports whether there is something to show. The two book pages share a base that keeps the
 * full loaded list and derives the shown one from it, so a changed choice needs no new request.
 */
#include "App/Audiobooks/AuthorSeriesPages.h"

#include "App/Audiobooks/AllAudiobooksModel.h"
#include "Base/Model/ItemListModel.h"
#include "App/Components/FilterSortSupport.h"
#include "Base/Client/AudiobookshelfClient.h"
#include "Platform/UserDefaults.h"

namespace App {

// ---- The books of an author or a series page ----------------------------------------------------

AudiobookListPage::AudiobookListPage(AudiobookshelfClient &client, Platform::UserDefaults &defaults, QObject *parent)
    : ScreenLoad(parent), m_client(client), m_choices(new AudiobooksFilterSort(defaults, this)),
      m_shown(new ItemListModel(this))
{
    setAutoLoad(false);
    // Both m_choices and m_shown exist by now, which show() relies on, because a derived
    // constructor may already trigger this signal.
    connect(m_choices, &AudiobooksFilterSort::changed, this, &AudiobookListPage::show);
    // There may be no current source; the page then works without following later state changes.
    if (ItemStateSource *source = ItemStateSource::current()) {
        connect(source, &ItemStateSource::changed, this, [this] {
            // Of the choices, only a filter other than all depends on listening progress, so with
            // all the shown list would come out the same.
            if (m_choices->filter() != AudiobooksFilterSort::Filter::all)
                show();
        });
    }
}

void AudiobookListPage::setLibraryId(const QString &libraryId)
{
    if (setIfChanged(m_libraryId, libraryId))
        Q_EMIT libraryIdChanged();
}

// Decides where the books come from. A list handed over beforehand answers one fetch and is
// cleared by the exchange, so the next fetch makes the real request. The test is for presence, so
// a handed-over list that is empty still counts as an answer.
AudiobookListPage::Fetch AudiobookListPage::fetchBooks(std::function<QCoro::Task<QList<AudiobookPtr>>()> request)
{
    if (auto preloaded = std::exchange(m_preloaded, std::nullopt)) {
        return [books = std::move(*preloaded)]() -> QCoro::Task<QList<AudiobookPtr>> { co_return books; };
    }
    return request;
}

bool AudiobookListPage::apply(QList<AudiobookPtr> &&audiobooks)
{
    m_loaded = std::move(audiobooks);
    show();
    // Judges the loaded list, not the shown one, so a filter that hides every book does not make
    // the load count as empty.
    return !m_loaded.isEmpty();
}

void AudiobookListPage::show()
{
    // Starts from the full list each time, so books hidden by one filter come back when the filter
    // is widened.
    m_shown->setItems(asItems(AllAudiobooksModel::shownAudiobooks(m_loaded, *m_choices)));
}

// ---- The author page -----------------------------------------------------------------------------

AuthorPageModel::AuthorPageModel(QObject *parent)
    : AuthorPageModel(AudiobookshelfClient::shared(), Platform::UserDefaults::standard(), parent)
{
}

AuthorPageModel::AuthorPageModel(AudiobookshelfClient &client, Platform::UserDefaults &defaults, QObject *parent)
    : AudiobookListPage(client, defaults, parent)
{
}

void AuthorPageModel::setAuthor(const ItemHandle &author)
{
    if (author == m_author)
        return;
    m_author = author;
    Q_EMIT authorChanged();
}

// Takes over books the caller already has. It must run before fetch, which consumes them; a value
// of another type is ignored and leaves the state as it was.
void AuthorPageModel::setLoadedAudiobooks(const QVariant &audiobooks)
{
    if (!audiobooks.canConvert<AudiobookList>())
        return;
    m_preloaded = audiobooks.value<AudiobookList>().audiobooks();
    m_opensLoaded = true;
    Q_EMIT authorChanged();
}

AuthorPageModel::Fetch AuthorPageModel::fetch()
{
    // The captures live in this function object and not in the coroutine's frame, so the object
    // must be kept until the task has finished.
    return fetchBooks([client = &m_client, authorId = m_author.id(), libraryId = libraryId()]() -> QCoro::Task<QList<AudiobookPtr>> {
        AudiobookshelfClient::AuthorData data = co_await client->getAuthorData(authorId, libraryId);
        // The explicit move is needed because a member of a local variable is not moved implicitly
        // on return.
        co_return std::move(data.audiobooks);
    });
}

// ---- The series page -----------------------------------------------------------------------------

SeriesPageModel::SeriesPageModel(QObject *parent)
    : SeriesPageModel(AudiobookshelfClient::shared(), Platform::UserDefaults::standard(), parent)
{
}

SeriesPageModel::SeriesPageModel(AudiobookshelfClient &client, Platform::UserDefaults &defaults, QObject *parent)
    : AudiobookListPage(client, defaults, parent)
{
    // Series order, ascending, over the stored display and filter; nothing chosen here is stored.
    choices()->setDisableDefaults(true);
    // These setters do not store anything themselves. Each one that changes a value runs show()
    // through the base's connection, at this point over a list that is still empty.
    choices()->setSort(AudiobooksFilterSort::SortOrder::series);
    choices()->setAscending(true);
}

void SeriesPageModel::setSeries(const ItemHandle &series)
{
    if (series == m_series)
        return;
    m_series = series;
    Q_EMIT seriesChanged();
}

SeriesPageModel::Fetch SeriesPageModel::fetch()
{
    // This lambda is not a coroutine: it hands the ids to the client and returns the client's task
    // directly.
    return fetchBooks([client = &m_client, seriesId = m_series.id(), libraryId = libraryId()] {
        return client->getAudiobooksInSeries(seriesId, libraryId);
    });
}

// ---- The author loader ---------------------------------------------------------------------------

AuthorLoadModel::AuthorLoadModel(QObject *parent) : AuthorLoadModel(AudiobookshelfClient::shared(), parent) {}

AuthorLoadModel::AuthorLoadModel(AudiobookshelfClient &client, QObject *parent) : ScreenLoad(parent), m_client(client)
{
}

void AuthorLoadModel::setAuthorId(const QString &authorId)
{
    if (setIfChanged(m_authorId, authorId))
        Q_EMIT authorIdChanged();
}

void AuthorLoadModel::setLibraryId(const QString &libraryId)
{
    if (setIfChanged(m_libraryId, libraryId))
        Q_EMIT libraryIdChanged();
}

AuthorLoadModel::Fetch AuthorLoadModel::fetch()
{
    // The ids are copied, so setting another id later does not alter a request already made. The
    // client is held as a plain pointer and must outlive the request.
    return [client = &m_client, authorId = m_authorId,
            libraryId = m_libraryId]() -> QCoro::Task<std::pair<AuthorPtr, QList<AudiobookPtr>>> {
        AudiobookshelfClient::AuthorData data = co_await client->getAuthorData(authorId, libraryId);
        co_return std::pair<AuthorPtr, QList<AudiobookPtr>>(std::move(data.author), std::move(data.audiobooks));
    };
}

bool AuthorLoadModel::apply(std::pair<AuthorPtr, QList<AudiobookPtr>> &&answer)
{
    // Both members are set before the signal, so a listener never sees the new author with the
    // previous books. The result depends on the author alone: one without books still counts as
    // loaded.
    m_audiobooks = AudiobookList(std::move(answer.second));
    m_author = ItemHandle(std::move(answer.first));
    Q_EMIT authorChanged();
    return m_author.isValid();
}

// ---- The series loader ---------------------------------------------------------------------------

SeriesLoadModel::SeriesLoadModel(QObject *parent) : SeriesLoadModel(AudiobookshelfClient::shared(), parent) {}

SeriesLoadModel::SeriesLoadModel(AudiobookshelfClient &client, QObject *parent) : ScreenLoad(parent), m_client(client)
{
}

void SeriesLoadModel::setSeriesId(const QString &seriesId)
{
    if (setIfChanged(m_seriesId, seriesId))
        Q_EMIT seriesIdChanged();
}

void SeriesLoadModel::setLibraryId(const QString &libraryId)
{
    if (setIfChanged(m_libraryId, libraryId))
        Q_EMIT libraryIdChanged();
}

SeriesLoadModel::Fetch SeriesLoadModel::fetch()
{
    // The client gives no series for every failure alike (an id it does not know, no connection,
    // an answer it cannot read): each is the unavailable view.
    return [client = &m_client, seriesId = m_seriesId, libraryId = m_libraryId]() -> QCoro::Task<SeriesPtr> {
        std::optional<SeriesPtr> series = co_await client->getSeries(seriesId, libraryId);
        // Both layers need the test: the optional may be empty, or it may hold a null pointer.
        if (!series || !*series)
            throw AudiobookshelfClientError::missing;
        co_return std::move(*series);
    };
}

bool SeriesLoadModel::apply(SeriesPtr &&series)
{
    m_series = ItemHandle(std::move(series));
    Q_EMIT seriesChanged();
    // A missing series has already ended as an exception in fetch, so an answer that gets here has
    // something to show.
    return true;
}

// ---- The authors list ----------------------------------------------------------------------------

AuthorsModel::AuthorsModel(QObject *parent) : AuthorsModel(AudiobookshelfClient::shared(), parent) {}

AuthorsModel::AuthorsModel(AudiobookshelfClient &client, QObject *parent)
    : ScreenLoad(parent), m_client(client), m_authors(new ItemListModel(this))
{
}

void AuthorsModel::setLibraryId(const QString &libraryId)
{
    if (setIfChanged(m_libraryId, libraryId))
        Q_EMIT libraryIdChanged();
}

AuthorsModel::Fetch AuthorsModel::fetch()
{
    return [client = &m_client, libraryId = m_libraryId] { return client->getAuthors(libraryId); };
}

bool AuthorsModel::apply(QList<AuthorPtr> &&authors)
{
    // The list is passed on without a move because its emptiness is still read below.
    m_authors->setItems(asItems(authors));
    return !authors.isEmpty();
}

} // namespace App
