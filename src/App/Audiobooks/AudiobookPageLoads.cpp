/*
 * Loads what an audiobook page shows around its book: the author's other books, the series' books
 * and the chapters, plus the author look-up of the context menu. The page model hands the
 * audiobook and library to its loads and starts them together in reload(); setting either one
 * requests nothing by itself. Each fetch() copies what it needs into a coroutine, and apply()
 * later writes the answer into the members and signals changes. The menu look-up runs its own
 * coroutine and uses generation numbers to drop outdated answers.
 */
#include "App/Audiobooks/AudiobookPageLoads.h"

#include "Base/Model/ItemListModel.h"
#include "App/Components/FilterSortSupport.h"
#include "Base/Client/AudiobookshelfClient.h"

#include <QCoro/QCoroTask>

namespace App {

QString seriesLookupName(const QString &audiobookSeriesName)
{
    // indexOf() gives -1 without a mark, and the whole text is kept. A text such as "#3" has its
    // mark at 0, so left(0) yields an empty name, which the series load takes as nothing to look
    // up.
    const qsizetype mark = audiobookSeriesName.indexOf(QLatin1Char('#'));
    return (mark < 0 ? audiobookSeriesName : audiobookSeriesName.left(mark)).trimmed();
}

// ---- The author section --------------------------------------------------------------------------

AudiobookAuthorLoad::AudiobookAuthorLoad(AudiobookshelfClient &client, QObject *parent)
    : ScreenLoad(parent), m_client(client), m_audiobooks(new ItemListModel(this))
{
    // The page starts this load through AudiobookPageModel::reload().
    setAutoLoad(false);
}

void AudiobookAuthorLoad::setAudiobook(const AudiobookPtr &audiobook, const QString &libraryId)
{
    m_audiobook = audiobook;
    m_libraryId = libraryId;
}

AudiobookAuthorLoad::Fetch AudiobookAuthorLoad::fetch()
{
    const std::optional<QString> author = m_audiobook ? m_audiobook->author() : std::nullopt;
    // The captures live in the returned lambda, not in the coroutine's frame, so the lambda must
    // outlive the task: libraryId is read again after the first co_await.
    return [client = &m_client, author, libraryId = m_libraryId]() -> QCoro::Task<AudiobookAuthorAnswer> {
        if (!author)
            co_return AudiobookAuthorAnswer{};
        AudiobookAuthorAnswer answer;
        // Outside the try on purpose: without an id there is nothing to deliver, so this failure
        // ends the whole task, while one in the book list below leaves audiobooks unset and still
        // delivers the id.
        answer.authorId = co_await client->getAuthorId(*author, libraryId);
        try {
            AudiobookshelfClient::AuthorData data = co_await client->getAuthorData(answer.authorId, libraryId);
            answer.audiobooks = std::move(data.audiobooks);
        } catch (...) {
        }
        co_return answer;
    };
}

bool AudiobookAuthorLoad::apply(AudiobookAuthorAnswer &&answer)
{
    if (setIfChanged(m_authorId, answer.authorId))
        Q_EMIT authorChanged();
    // An unset list leaves the books shown; a list that is set but empty clears them.
    if (answer.audiobooks)
        m_audiobooks->setItems(asItems(*answer.audiobooks));
    return !m_authorId.isEmpty();
}

// ---- The series section --------------------------------------------------------------------------

AudiobookSeriesLoad::AudiobookSeriesLoad(AudiobookshelfClient &client, QObject *parent)
    : ScreenLoad(parent), m_client(client), m_audiobooks(new ItemListModel(this))
{
    setAutoLoad(false);
}

void AudiobookSeriesLoad::setAudiobook(const AudiobookPtr &audiobook, const QString &libraryId)
{
    m_audiobook = audiobook;
    m_libraryId = libraryId;
}

AudiobookSeriesLoad::Fetch AudiobookSeriesLoad::fetch()
{
    const Audiobook::ReducedSeries series = m_audiobook ? m_audiobook->series() : Audiobook::ReducedSeries{};
    return [client = &m_client, series, known = m_seriesId,
            libraryId = m_libraryId]() -> QCoro::Task<AudiobookSeriesAnswer> {
        AudiobookSeriesAnswer answer;
        // Starts from the id known when the load began, so an audiobook with no usable series
        // field does not lose it.
        answer.seriesId = known;
        // The carried id wins and saves a request. A name is asked for as it stands; only the
        // combined series text is cut at its "#".
        if (series.id) {
            answer.seriesId = series.id;
        } else if (series.name) {
            answer.seriesId = co_await client->getSeriesId(*series.name, libraryId);
        } else if (series.audiobookSeriesName && !seriesLookupName(*series.audiobookSeriesName).isEmpty()) {
            answer.seriesId = co_await client->getSeriesId(seriesLookupName(*series.audiobookSeriesName), libraryId);
        }
        if (!answer.seriesId)
            co_return answer;
        try {
            QList<AudiobookPtr> books = co_await client->getAudiobooksInSeries(*answer.seriesId, libraryId);
            answer.audiobooks = std::move(books);
        } catch (...) {
        }
        co_return answer;
    };
}

bool AudiobookSeriesLoad::apply(AudiobookSeriesAnswer &&answer)
{
    if (answer.seriesId != m_seriesId) {
        m_seriesId = std::move(answer.seriesId);
        Q_EMIT seriesChanged();
    }
    if (answer.audiobooks)
        m_audiobooks->setItems(asItems(*answer.audiobooks));
    // A known series counts as content even when its book list failed or is empty.
    return m_seriesId.has_value();
}

// ---- The chapters --------------------------------------------------------------------------------

AudiobookChaptersLoad::AudiobookChaptersLoad(AudiobookshelfClient &client, QObject *parent)
    : ScreenLoad(parent), m_client(client)
{
    setAutoLoad(false);
}

AudiobookChaptersLoad::Fetch AudiobookChaptersLoad::fetch()
{
    return [client = &m_client, id = m_audiobookId]() -> QCoro::Task<QList<PlayableItem::Chapter>> {
        AudiobookshelfClient::ItemDetail detail = co_await client->getItem(id, std::nullopt);
        co_return std::move(detail.chapters);
    };
}

bool AudiobookChaptersLoad::apply(QList<PlayableItem::Chapter> &&chapters)
{
    // Rebuilt whole for each answer, so an empty answer empties the list and makes the load report
    // no content.
    m_chapters.clear();
    for (PlayableItem::Chapter &chapter : chapters)
        m_chapters.append(QVariant::fromValue(ChapterValue(std::move(chapter))));
    Q_EMIT chaptersChanged();
    return !m_chapters.isEmpty();
}

// ---- The page ------------------------------------------------------------------------------------

AudiobookPageModel::AudiobookPageModel(QObject *parent) : AudiobookPageModel(AudiobookshelfClient::shared(), parent) {}

AudiobookPageModel::AudiobookPageModel(AudiobookshelfClient &client, QObject *parent)
    : QObject(parent), m_author(new AudiobookAuthorLoad(client, this)), m_series(new AudiobookSeriesLoad(client, this)),
      m_chapters(new AudiobookChaptersLoad(client, this))
{
}

void AudiobookPageModel::setAudiobook(const ItemHandle &audiobook)
{
    if (audiobook == m_audiobook)
        return;
    m_audiobook = audiobook;
    m_chapters->setAudiobookId(audiobook.id());
    // The loads get the new audiobook before the signal, so a handler that calls reload() already
    // asks for the right one.
    pass();
    Q_EMIT audiobookChanged();
}

void AudiobookPageModel::setLibraryId(const QString &libraryId)
{
    if (!setIfChanged(m_libraryId, libraryId))
        return;
    pass();
    Q_EMIT libraryIdChanged();
}

void AudiobookPageModel::pass()
{
    // The pointer may be null; both fetch() methods then treat the audiobook as having no author
    // and no series.
    const AudiobookPtr audiobook = m_audiobook.as<Audiobook>();
    m_author->setAudiobook(audiobook, m_libraryId);
    m_series->setAudiobook(audiobook, m_libraryId);
}

void AudiobookPageModel::reload()
{
    if (!m_audiobook.isAudiobook())
        return;
    m_author->reload();
    m_series->reload();
    m_chapters->reload();
}

// ---- The context menu's author look-up ----------------------------------------------------------

AudiobookAuthorLookup::AudiobookAuthorLookup(QObject *parent)
    : AudiobookAuthorLookup(AudiobookshelfClient::shared(), parent)
{
}

AudiobookAuthorLookup::AudiobookAuthorLookup(AudiobookshelfClient &client, QObject *parent)
    : QObject(parent), m_client(client)
{
}

void AudiobookAuthorLookup::lookUp(const ItemHandle &audiobook)
{
    m_audiobook = audiobook;
    const AudiobookPtr book = audiobook.as<Audiobook>();
    if (book && book->author()) {
        // Counted up before use, so generations start at 1 and never equal the 0 that value()
        // gives for an id without a running look-up.
        const quint64 generation = ++m_generation;
        // Entered before run() starts, because the coroutine compares its generation with this
        // entry and removes it when done.
        m_running.insert(book->id(), generation);
        run(QPointer(this), &m_client, book->id(), *book->author(), book->libraryId(), generation);
    }
    Q_EMIT changed();
}

// Static, with its parameters taken by value: the frame holds its own copies across the co_await,
// and the QPointer turns null if the object is destroyed meanwhile.
QCoro::Task<void> AudiobookAuthorLookup::run(QPointer<AudiobookAuthorLookup> self, AudiobookshelfClient *client,
                                             QString audiobookId, QString author, QString libraryId, quint64 generation)
{
    std::optional<QString> found;
    try {
        QString id = co_await client->getAuthorId(author, libraryId);
        found = std::move(id);
    } catch (...) {
    }
    // Only the latest look-up of an audiobook writes; a failure clears what an earlier one found.
    if (!self || self->m_running.value(audiobookId) != generation)
        co_return;
    // Opening the menu twice for one audiobook gives generations 1 and 2. If 1 answers late it
    // finds 2, or 0 once 2 has finished, and stops above; only 2 gets here. The entry goes before
    // changed(), so running() already reads false in the handlers.
    self->m_running.remove(audiobookId);
    if (found)
        self->m_found.insert(audiobookId, *found);
    else
        self->m_found.remove(audiobookId);
    Q_EMIT self->changed();
}

} // namespace App
