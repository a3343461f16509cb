/*
 * Builds a small made-up media library in memory and answers the HTTP requests of an audiobook
 * client for it. The constructor fills in the books and podcasts. install() then makes the media,
 * derives chapters from the track lengths and registers the route, so no request reaches this
 * class before install() succeeds. From then on a request goes through answer(), which builds JSON
 * from the stored items, and through withWordsWritten(), which may rewrite the display words on
 * the way out. Playback state lives in two maps: openSession() ties a session id to an item, and
 * later session requests use that link to store a position that the next session starts from.
 */
#include "DemoLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QUrlQuery>

#include <cmath>

using TestSupport::FakeResponse;
using TestSupport::RecordedRequest;

namespace Demo {

namespace {

// One day in milliseconds, the unit of currentMSecsSinceEpoch(): 24 * 3600 * 1000 = 86400000.
// Being a double, it keeps the date arithmetic in double, like the addedAt fields.
constexpr double day = 24 * 3600 * 1000.0;

FakeResponse json(const QJsonObject &object, int code = 200)
{
    return FakeResponse::json(QJsonDocument(object).toJson(QJsonDocument::Compact), code);
}

FakeResponse json(const QJsonArray &array)
{
    return FakeResponse::json(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Blocks until the program ends, with up to 5 seconds to start and 60 seconds to finish. On a
// timeout it returns false without touching output, and destroying the QProcess kills a program
// that is still running. Success needs both a normal exit and exit code 0.
bool run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000) || !process.waitForFinished(60000))
        return false;
    // Output is filled in before the exit code is looked at, so a program that ran but failed
    // still leaves its text here. Callers have to go by the return value.
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// Holds the server by reference, so the server must outlive this object. Only the data is set up
// here; no file is written and no route is added until install().
DemoLibrary::DemoLibrary(TestSupport::FakeServer &server, Options options, QObject *parent)
    : QObject(parent), m_server(server), m_options(std::move(options))
{
    // Rounded down to a whole second: 1700000000789 ms becomes 1700000000000. The dates derived
    // from it thus carry no fraction of a second.
    const double now = std::floor(QDateTime::currentMSecsSinceEpoch() / 1000.0) * 1000.0;

    // This book must stay the first in m_books, and the next one the second, because install()
    // picks them by position to give them their chapters.
    Book lantern;
    lantern.id = QStringLiteral("book-lantern-keeper");
    lantern.title = QStringLiteral("The Lantern Keeper");
    lantern.author = QStringLiteral("Mara Quill");
    lantern.narrator = QStringLiteral("Tom Ashby");
    lantern.description = QStringLiteral("<p>A keeper of the last lighthouse on a foggy coast tells three nights of stories.</p>");
    lantern.genre = QStringLiteral("Fiction");
    lantern.year = QStringLiteral("2021");
    lantern.series = std::pair(QStringLiteral("Coastal Nights"), QStringLiteral("1"));
    lantern.addedAt = now - 3 * day;
    // The 24 is the wanted length in seconds. makeAudio() cuts or pads the speech to it and may
    // then replace it with the measured length. The empty last field is the file, which stays
    // empty until media is made.
    lantern.tracks = {
        {QStringLiteral("1001"), QStringLiteral("Night One"),
         QStringLiteral("The Lantern Keeper. Night one. The fog came in early that evening, and the lamp was lit."), 24, {}},
        {QStringLiteral("1002"), QStringLiteral("Night Two"),
         QStringLiteral("Night two. A ship without lights passed the rocks, and nobody answered the horn."), 24, {}},
        {QStringLiteral("1003"), QStringLiteral("Night Three"),
         QStringLiteral("Night three. In the morning the fog lifted, and the keeper wrote it all down."), 24, {}},
    };
    m_books.append(lantern);

    // Has no narrator and no series, so it covers the other branch in bookItem(): narratorName and
    // seriesName come out empty, and the expanded series list has no entries.
    Book walk;
    walk.id = QStringLiteral("book-short-walk");
    walk.title = QStringLiteral("A Short Walk");
    walk.author = QStringLiteral("Ivo Brandt");
    walk.description = QStringLiteral("<p>An essay about walking around the block, twice.</p>");
    walk.genre = QStringLiteral("Essay");
    walk.year = QStringLiteral("2019");
    walk.addedAt = now - 1 * day;
    walk.tracks = {
        {QStringLiteral("2001"), QStringLiteral("A Short Walk"),
         QStringLiteral("A Short Walk, by Ivo Brandt. Part one: out of the door. Part two: back home again."), 30, {}},
    };
    m_books.append(walk);
    // Comes after the two books above so that they keep positions 0 and 1.
    addCatalogue(now);

    addPodcasts(now);
}

QStringList DemoLibrary::audiobookIds() const
{
    QStringList ids;
    for (const Book &b : m_books)
        ids.append(b.id);
    return ids;
}

// first() needs a list that is not empty, so this relies on addPodcasts() having added at least
// one podcast in the constructor.
QString DemoLibrary::podcastId() const
{
    return m_podcasts.first().id;
}

// The order matters: media first, because making it can change the track durations, then the
// chapters computed from those durations, and the routes last. If making the media fails, the
// function returns before any route exists.
bool DemoLibrary::install(QString *error)
{
    if (m_options.makeMedia && !makeMedia(error))
        return false;
    if (!m_options.makeMedia && !m_options.mediaFolder.isEmpty()) {
        makeArtwork(m_options.mediaFolder);
        makePodcastCovers(m_options.mediaFolder);
    }
    // Chapters: the three nights, two of them split in halves; the walk in two parts.
    Book &lantern = m_books[0];
    // Running sum of the track lengths in seconds; after the loop it is the length of the whole
    // book, which closes the last chapter.
    double offset = 0;
    QList<double> starts;
    for (const Track &track : std::as_const(lantern.tracks)) {
        starts.append(offset);
        offset += track.duration;
    }
    const double end = offset;
    // Chapter times count from the start of the book, not of the track. With three tracks of 24
    // seconds the chapters run 0-12, 12-24, 24-48, 48-60 and 60-72, each starting where the one
    // before ends.
    const double t1 = lantern.tracks.at(0).duration;
    const double t2 = lantern.tracks.at(1).duration;
    lantern.chapters = {
        {0, t1 / 2, QStringLiteral("The Fog")},
        {t1 / 2, t1, QStringLiteral("The Lamp")},
        {t1, t1 + t2, QStringLiteral("The Ship")},
        {t1 + t2, t1 + t2 + lantern.tracks.at(2).duration / 2, QStringLiteral("Morning")},
        {t1 + t2 + lantern.tracks.at(2).duration / 2, end, QStringLiteral("The Logbook")},
    };
    // A single track split at its middle: with 30 seconds the chapters are 0-15 and 15-30.
    Book &walk = m_books[1];
    const double w = walk.tracks.at(0).duration;
    walk.chapters = {{0, w / 2, QStringLiteral("Out of the Door")}, {w / 2, w, QStringLiteral("Back Home")}};
    addRoutes();
    return true;
}

// Stops at the first track that can't be made and leaves the files made so far in the folder. The
// artwork and the podcast media follow only once all book tracks have their audio.
bool DemoLibrary::makeMedia(QString *error)
{
    QDir folder(m_options.mediaFolder);
    // An empty path is refused first, since QDir would take it for the current directory.
    // mkpath(".") creates the folder itself with its parents and also succeeds when it already
    // exists.
    if (m_options.mediaFolder.isEmpty() || !folder.mkpath(QStringLiteral("."))) {
        if (error)
            *error = QStringLiteral("no media folder");
        return false;
    }
    QHash<QString, Track> made; // the same speech is made once
    for (Book &book : m_books) {
        for (Track &track : book.tracks) {
            // Tracks with equal text share one file, across books too. The duration is taken along
            // with it because makeAudio() may have changed it, so the first track's length wins
            // over the one wanted here.
            if (const auto done = made.constFind(track.text); done != made.constEnd()) {
                track.file = done->file;
                track.duration = done->duration;
                continue;
            }
            // The book id and the ino together keep names apart within the folder, as in
            // book-lantern-keeper-1001.mp3.
            track.file = folder.filePath(book.id + QLatin1Char('-') + track.ino + QStringLiteral(".mp3"));
            if (!makeAudio(track, error))
                return false;
            // Inserted only after makeAudio(), so that the stored copy carries the measured
            // duration.
            made.insert(track.text, track);
        }
    }
    makeArtwork(folder.path());
    return makePodcastMedia(error);
}

// Expects track.file, track.text and track.duration to be set, with the duration as the wanted
// length. Tries speech first and falls back to a tone; on success the file exists and
// track.duration may have been corrected.
bool DemoLibrary::makeAudio(Track &track, QString *error)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        if (error)
            *error = QStringLiteral("ffmpeg is missing (scripts/setup installs it)");
        return false;
    }
    const QString duration = QString::number(track.duration);
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    // A temporary file next to the final one, removed once ffmpeg has read it.
    const QString speech = track.file + QStringLiteral(".wav");
    bool made = false;
    if (!espeak.isEmpty() && run(espeak, {QStringLiteral("-w"), speech, QStringLiteral("-s"), QStringLiteral("150"), track.text})) {
        // The apad filter adds silence without end, and -t cuts the result at the wanted length.
        // Nine seconds of speech for a 24 second track thus get 15 seconds of silence, while
        // longer speech is cut off. Without -t the encoding would not end by itself.
        made = run(ffmpeg, {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), speech,
                            QStringLiteral("-af"), QStringLiteral("apad"), QStringLiteral("-t"), duration, QStringLiteral("-ac"),
                            QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("22050"), QStringLiteral("-b:a"),
                            QStringLiteral("64k"), QStringLiteral("-metadata"), QStringLiteral("title=") + track.title, track.file});
        QFile::remove(speech);
    }
    // Reached when espeak-ng is missing or failed, and also when ffmpeg could not convert the
    // speech. The tone has the same wanted length, so offsets and chapters work out alike.
    if (!made) {
        made = run(ffmpeg, {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                            QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=frequency=330:duration=") + duration, QStringLiteral("-ac"), QStringLiteral("1"),
                            QStringLiteral("-b:a"), QStringLiteral("64k"), track.file});
    }
    if (!made) {
        if (error)
            *error = QStringLiteral("could not make %1").arg(track.file);
        return false;
    }
    // The duration the server would report is the file's own.
    QString probed;
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (!ffprobe.isEmpty()
        && run(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                         QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), track.file},
               &probed)) {
        bool ok = false;
        const double seconds = probed.toDouble(&ok);
        if (ok && seconds > 0)
            track.duration = seconds;
    }
    return true;
}

// Takes a hue from 0 to 359, as QColor::fromHsv() needs. Returns false when the picture could not
// be drawn or saved.
bool DemoLibrary::makeCover(const QString &path, const QString &title, const QString &subtitle, int hue)
{
    // Drawing text needs the font system of a QGuiApplication. In a process with only a
    // QCoreApplication the cast gives null, and no cover is made.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    QImage image(600, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 600);
    gradient.setColorAt(0, QColor::fromHsv(hue, 120, 230));
    // The modulo keeps the second hue within the colour circle: 350 becomes 20 rather than 380.
    gradient.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 200, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(54);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(40, 150, 520, 260), Qt::AlignCenter | Qt::TextWordWrap, title);
    font.setPixelSize(30);
    font.setBold(false);
    // The painter keeps its own copy of the font, so the smaller size takes effect only when the
    // font is set again.
    painter.setFont(font);
    painter.drawText(QRect(40, 430, 520, 80), Qt::AlignCenter, subtitle);
    painter.end();
    return image.save(path, "PNG");
}

QJsonObject DemoLibrary::user() const
{
    // The records come out of a QHash, so their order in the answer is not fixed; a client has to
    // find them by item and episode id.
    QJsonArray progress;
    for (const QJsonObject &entry : m_progress)
        progress.append(entry);
    return QJsonObject{{"id", "user-demo"}, {"username", m_options.username}, {"type", "root"},
                       {"token", QString::fromLatin1(token)}, {"mediaProgress", progress},
                       {"isActive", true}, {"isLocked", false}};
}

// The offset is where the track starts within the whole item, in seconds, and index counts from 1.
// The second track of the first book, at 24 seconds each, gets index 2 and startOffset 24. Its
// contentUrl leads back to the file branch of answer(), which finds the track by the same ino.
QJsonObject DemoLibrary::trackJson(const QString &itemId, const Track &track, int index, double offset) const
{
    return QJsonObject{{"index", index}, {"ino", track.ino}, {"startOffset", offset}, {"duration", track.duration},
                       {"title", track.title + QStringLiteral(".mp3")},
                       {"contentUrl", QStringLiteral("/api/items/%1/file/%2").arg(itemId, track.ino)},
                       {"mimeType", "audio/mpeg"}, {"codec", "mp3"},
                       {"metadata", QJsonObject{{"filename", track.title + QStringLiteral(".mp3")}, {"ext", ".mp3"}}}};
}

// The ids are positions in the list, counted from 0, unlike the track indexes.
QJsonArray DemoLibrary::chaptersJson(const QList<Chapter> &chapters) const
{
    QJsonArray out;
    for (int i = 0; i < chapters.size(); ++i)
        out.append(QJsonObject{{"id", i}, {"start", chapters.at(i).start}, {"end", chapters.at(i).end},
                               {"title", chapters.at(i).title}});
    return out;
}

// The short form, used in listings, leaves out tracks, chapters and the series and author objects;
// the expanded form adds them to the same base. Both go through the tracks, because the total
// duration is needed either way.
QJsonObject DemoLibrary::bookItem(const Book &book, bool expanded) const
{
    double duration = 0;
    QJsonArray tracks;
    for (int i = 0; i < book.tracks.size(); ++i) {
        // Appended before the duration grows, so each track gets the sum of those before it as its
        // offset: 0, 24 and 48 for three tracks of 24 seconds, with 72 left as the total.
        tracks.append(trackJson(book.id, book.tracks.at(i), i + 1, duration));
        duration += book.tracks.at(i).duration;
    }
    QJsonObject metadata{{"title", book.title}, {"titleIgnorePrefix", book.title}, {"subtitle", QJsonValue()},
                         {"authorName", book.author}, {"narratorName", book.narrator},
                         {"seriesName", book.series ? book.series->first + QStringLiteral(" #") + book.series->second : QString()},
                         {"genres", QJsonArray{book.genre}},
                         {"publishedYear", book.year.isEmpty() ? QJsonValue() : QJsonValue(book.year)},
                         {"description", book.description}, {"publisher", QJsonValue()}, {"isbn", QJsonValue()},
                         {"language", "en"}, {"explicit", false}, {"abridged", false}};
    if (expanded) {
        QJsonArray series;
        if (book.series)
            series.append(QJsonObject{{"id", seriesIdOf(book.series->first)}, {"name", book.series->first},
                                      {"sequence", book.series->second}});
        metadata.insert("series", series);
        metadata.insert("authors", book.author.isEmpty() ? QJsonArray()
                                                         : QJsonArray{QJsonObject{{"id", authorIdOf(book.author)}, {"name", book.author}}});
    }
    // The size is worked out from the 64 kbit/s the audio is encoded with, not read from the
    // files: 64000 / 8 = 8000 bytes per second, so 72 seconds give 576000. The coverPath only
    // tells that there is a cover; the image itself is served from the book's cover field.
    QJsonObject media{{"metadata", metadata},
                      {"coverPath", book.hasCover ? QJsonValue(QStringLiteral("/demo/") + book.id + QStringLiteral(".png")) : QJsonValue()},
                      {"tags", QJsonArray()}, {"numTracks", book.tracks.size()}, {"numAudioFiles", book.tracks.size()},
                      {"numChapters", book.chapters.size()}, {"duration", duration}, {"size", 64000 / 8 * duration}};
    if (expanded) {
        media.insert("tracks", tracks);
        media.insert("chapters", chaptersJson(book.chapters));
    }
    return QJsonObject{{"id", book.id}, {"libraryId", QString::fromLatin1(audiobookLibraryId)},
                       {"path", QStringLiteral("/demo/") + book.id}, {"mediaType", "book"}, {"addedAt", book.addedAt},
                       {"updatedAt", book.addedAt}, {"size", qint64(64000 / 8 * duration)}, {"isMissing", false},
                       {"media", media}};
}

// Returns a pointer into m_books, valid as long as the list is not changed, or null for an unknown
// id.
const DemoLibrary::Book *DemoLibrary::book(const QString &id) const
{
    for (const Book &b : m_books)
        if (b.id == id)
            return &b;
    return nullptr;
}

// Searches only within the given item, so an ino belonging to another item gives null. The pointer
// leads into the stored lists and must not be kept across a change to them.
const DemoLibrary::Track *DemoLibrary::trackByIno(const QString &itemId, const QString &ino) const
{
    if (const Book *b = book(itemId)) {
        for (const Track &track : b->tracks)
            if (track.ino == ino)
                return &track;
    }
    if (const PodcastData *p = podcast(itemId)) {
        for (const EpisodeData &episode : p->episodes)
            if (episode.track.ino == ino)
                return &episode.track;
    }
    return nullptr;
}

// Creates the record on first use and updates it afterwards. A duration of 0 or less means that no
// position was given: the stored one is kept and only lastUpdate moves on. An empty finished
// leaves the flag as it was.
void DemoLibrary::recordProgress(const QString &itemId, const std::optional<QString> &episodeId, double currentTime,
                                 double duration, std::optional<bool> finished)
{
    // A book is kept under its own id, an episode under "item/episode". openSession() and the
    // progress branch of answer() build the same key and must be changed together with this one.
    const QString key = episodeId ? itemId + QLatin1Char('/') + *episodeId : itemId;
    QJsonObject entry = m_progress.value(key);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (entry.isEmpty())
        entry = QJsonObject{{"id", QStringLiteral("progress-%1").arg(m_progress.size() + 1)}, {"userId", "user-demo"},
                            {"libraryItemId", itemId}, {"episodeId", episodeId ? QJsonValue(*episodeId) : QJsonValue()},
                            {"duration", 0.0}, {"progress", 0.0}, {"currentTime", 0.0}, {"isFinished", false},
                            {"hideFromContinueListening", false}, {"startedAt", now}, {"lastUpdate", now}};
    if (duration > 0) {
        entry.insert("duration", duration);
        entry.insert("currentTime", currentTime);
        // 12 seconds of 48 give 0.25. The clamp holds a position beyond the end at 1.0, such as 50
        // of 48, and a negative one at 0.0.
        entry.insert("progress", std::clamp(currentTime / duration, 0.0, 1.0));
    }
    // Comes after the position so that the flag decides: 12 of 48 seconds sent with isFinished
    // true is stored with progress 1.0, not 0.25.
    if (finished) {
        entry.insert("isFinished", *finished);
        entry.insert("progress", *finished ? 1.0 : 0.0);
    }
    entry.insert("lastUpdate", now);
    m_progress.insert(key, entry);
}

// Without an episode id the item must be a book; with one, the episode is looked up in the
// podcasts. A podcast asked for without an episode ends up with no tracks and so gets a 404, as an
// unknown id does.
FakeResponse DemoLibrary::openSession(const QString &itemId, const std::optional<QString> &episodeId)
{
    QJsonArray tracks;
    QJsonArray chapters;
    double duration = 0;
    if (const Book *b = book(itemId); b && !episodeId) {
        for (int i = 0; i < b->tracks.size(); ++i) {
            tracks.append(trackJson(b->id, b->tracks.at(i), i + 1, duration));
            duration += b->tracks.at(i).duration;
        }
        chapters = chaptersJson(b->chapters);
    } else if (const EpisodeData *e = episodeId ? episode(itemId, *episodeId) : nullptr) {
        tracks.append(trackJson(itemId, e->track, 1, 0));
        duration = e->track.duration;
    }
    if (tracks.isEmpty())
        return FakeResponse::text("Not Found", 404);
    const QString key = episodeId ? itemId + QLatin1Char('/') + *episodeId : itemId;
    // An item without a record yields an empty object, whose currentTime reads as 0, so playback
    // starts at the beginning. Opening a session stores no progress itself.
    const double startTime = m_progress.value(key).value("currentTime").toDouble();
    const QString sessionId = QStringLiteral("session-%1").arg(m_nextSession++);
    // Later session requests name only the session id, so this entry is how they find the item and
    // episode.
    m_sessions.insert(sessionId, {itemId, episodeId});
    return json(QJsonObject{{"id", sessionId}, {"userId", "user-demo"}, {"libraryItemId", itemId},
                            {"episodeId", episodeId ? QJsonValue(*episodeId) : QJsonValue()},
                            {"mediaType", episodeId ? "podcast" : "book"}, {"duration", duration}, {"playMethod", 0},
                            {"startTime", startTime}, {"currentTime", startTime}, {"audioTracks", tracks},
                            {"chapters", chapters}});
}

// The checks run from general to specific, and their order matters: ping and login need no token,
// all of the api area does, and answerAudiobooks() gets its turn before the general branches. What
// no branch takes ends in the 404 at the bottom.
FakeResponse DemoLibrary::answer(const RecordedRequest &request)
{
    // Empty parts are dropped, so /api/items/x and /api/items/x/ both give the three parts api,
    // items, x.
    const QStringList path = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // HEAD is handled as GET, so the branches below need to test for GET only.
    const QByteArray method = request.method == "HEAD" ? QByteArray("GET") : request.method;

    if (path == QStringList{QStringLiteral("ping")})
        return json(QJsonObject{{"success", true}});
    if (path == QStringList{QStringLiteral("login")} && method == "POST") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (body.value("username").toString() != m_options.username
            || body.value("password").toString() != m_options.password)
            return FakeResponse::text("Unauthorized", 401);
        return json(QJsonObject{{"user", user()}, {"userDefaultLibraryId", QString::fromLatin1(audiobookLibraryId)}});
    }
    if (path.value(0) != QLatin1String("api"))
        return FakeResponse::text("Not Found", 404);
    if (!request.carriesToken(QString::fromLatin1(token)))
        return FakeResponse::text("Unauthorized", 401);
    // As the real server: a search needs a query.
    if (path.size() == 4 && path.at(1) == QLatin1String("libraries") && path.at(3) == QLatin1String("search")
        && request.queryValue(QStringLiteral("q")).value_or(QString()).isEmpty())
        return FakeResponse::text("Bad Request", 400);
    // Its answer wins over the branches below, which see only the requests it returned nothing
    // for.
    if (auto audiobooks = answerAudiobooks(request, path))
        return *audiobooks;

    // value() gives an empty string when the part is missing, so a bare /api passes on to the
    // final 404 instead of reading beyond the list.
    const QString area = path.value(1);
    if (area == QLatin1String("authorize") && method == "POST")
        return json(QJsonObject{{"user", user()}});

    if (area == QLatin1String("libraries") && path.size() == 2 && method == "GET") {
        return json(QJsonObject{{"libraries", QJsonArray{
            QJsonObject{{"id", QString::fromLatin1(audiobookLibraryId)}, {"name", "Audiobooks"}, {"mediaType", "book"},
                        {"displayOrder", 1}, {"icon", "audiobookshelf"}},
            QJsonObject{{"id", QString::fromLatin1(podcastLibraryId)}, {"name", "Podcasts"}, {"mediaType", "podcast"},
                        {"displayOrder", 2}, {"icon", "podcast"}},
        }}});
    }
    if (area == QLatin1String("libraries") && path.size() >= 4 && method == "GET") {
        const QString libraryId = path.at(2);
        const QString what = path.at(3);
        const bool books = libraryId == QLatin1String(audiobookLibraryId);
        const bool podcasts = libraryId == QLatin1String(podcastLibraryId);
        if (!books && !podcasts)
            return FakeResponse::text("Not Found", 404);
        // The podcast library is answered completely here; a listing it doesn't know becomes a
        // 404, and the code below deals with books alone.
        if (podcasts)
            return answerPodcastLibrary(what, request).value_or(FakeResponse::text("Not Found", 404));
        QJsonArray bookItems;
        for (const Book &b : m_books)
            bookItems.append(bookItem(b, false));
        if (what == QLatin1String("items"))
            return json(QJsonObject{{"results", bookItems}, {"total", m_books.size()}});
        if (what == QLatin1String("personalized"))
            return json(QJsonArray{QJsonObject{{"id", "recently-added"}, {"label", "Recently Added"},
                                               {"type", "book"}, {"entities", bookItems}}});
        if (what == QLatin1String("recent-episodes"))
            return FakeResponse::text("Not Found", 404);
        if (what == QLatin1String("search")) {
            const QString query = request.queryValue(QStringLiteral("q")).value_or(QString());
            QJsonArray bookHits;
            // contains() is true for an empty query, which would match all the books; the check
            // for a missing query above has already turned such a search away with 400.
            for (const Book &b : m_books)
                if (b.title.contains(query, Qt::CaseInsensitive) || b.author.contains(query, Qt::CaseInsensitive))
                    bookHits.append(QJsonObject{{"libraryItem", bookItem(b, true)}, {"matchKey", "title"},
                                                {"matchText", b.title}});
            return json(QJsonObject{{"book", bookHits}, {"podcast", QJsonArray()}, {"series", QJsonArray()},
                                    {"authors", QJsonArray()}, {"tags", QJsonArray()}});
        }
        if (what == QLatin1String("authors"))
            return json(QJsonObject{{"authors", QJsonArray()}});
        if (what == QLatin1String("series"))
            return json(QJsonObject{{"results", QJsonArray()}, {"total", 0}});
        return FakeResponse::text("Not Found", 404);
    }

    if (area == QLatin1String("items") && path.size() >= 3) {
        const QString itemId = path.at(2);
        const Book *b = book(itemId);
        const PodcastData *p = podcast(itemId);
        // Past this point at least one of the two pointers is set. The expressions below that test
        // b first can therefore use p when b is null.
        if (!b && !p)
            return FakeResponse::text("Not Found", 404);
        // Item detail, expanded or not, carries the tracks and the episodes.
        if (path.size() == 3 && method == "GET")
            return json(b ? bookItem(*b, true) : podcastItem(*p, true));
        if (path.size() == 4 && path.at(3) == QLatin1String("cover") && method == "GET") {
            const QString cover = b ? b->cover : p->cover;
            return cover.isEmpty() ? FakeResponse::text("Not Found", 404) : FakeResponse::file(cover, "image/png");
        }
        if (path.size() == 5 && path.at(3) == QLatin1String("file") && method == "GET") {
            const Track *track = trackByIno(itemId, path.at(4));
            // The file is empty for a track whose audio was not made, which is answered like an
            // unknown track.
            if (!track || track->file.isEmpty())
                return FakeResponse::text("Not Found", 404);
            return FakeResponse::file(track->file, "audio/mpeg");
        }
        if (path.value(3) == QLatin1String("play") && method == "POST")
            return openSession(itemId, path.size() >= 5 ? std::optional(path.at(4)) : std::nullopt);
        return FakeResponse::text("Not Found", 404);
    }

    // Whatever the last part of the path is, the position gets stored; close also ends the
    // session, and its id then gives 404. The finished flag is left alone here.
    if (area == QLatin1String("session") && path.size() == 4 && method == "POST") {
        const auto session = m_sessions.constFind(path.at(2));
        if (session == m_sessions.constEnd())
            return FakeResponse::text("Not Found", 404);
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // Has to come before the removal below, because the item and episode are read from the
        // session entry itself.
        recordProgress(session->first, session->second, body.value("currentTime").toDouble(),
                       body.value("duration").toDouble(), std::nullopt);
        if (path.at(3) == QLatin1String("close"))
            m_sessions.remove(path.at(2));
        return FakeResponse::text("OK");
    }

    if (area == QLatin1String("me") && path.value(2) == QLatin1String("progress") && (path.size() == 4 || path.size() == 5)
        && method == "GET") {
        // One progress record, or 404 when the user has none there.
        const QString key = path.size() == 5 ? path.at(3) + QLatin1Char('/') + path.at(4) : path.at(3);
        const auto entry = m_progress.constFind(key);
        return entry == m_progress.constEnd() ? FakeResponse::text("Not Found", 404) : json(*entry);
    }
    if (area == QLatin1String("me") && path.value(2) == QLatin1String("progress") && path.size() >= 4 && method == "PATCH") {
        const QString itemId = path.at(3);
        if (!book(itemId) && !podcast(itemId))
            return FakeResponse::text("Not Found", 404);
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // Tells a request without isFinished, which leaves the flag alone, from one that sets it
        // to false.
        std::optional<bool> finished;
        if (body.contains("isFinished"))
            finished = body.value("isFinished").toBool();
        recordProgress(itemId, path.size() >= 5 ? std::optional(path.at(4)) : std::nullopt,
                       body.value("currentTime").toDouble(), body.value("duration").toDouble(), finished);
        return FakeResponse::text("OK");
    }
    return FakeResponse::text("Not Found", 404);
}

namespace {
// The values of the keys that hold words, written by `write`, anywhere in a JSON answer.
QJsonValue writeWords(const QJsonValue &value, const QString &key, const std::function<QString(const QString &)> &write)
{
    static const QSet<QString> wordKeys{QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("author"),
                                        QStringLiteral("authorName"), QStringLiteral("narratorName"),
                                        QStringLiteral("seriesName"), QStringLiteral("label"), QStringLiteral("genres"),
                                        QStringLiteral("username")};
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            *it = writeWords(*it, it.key(), write);
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        // Array elements have no key of their own and inherit that of the array. With the pattern
        // "[%1]", genres holding "Fiction" thus becomes genres holding "[Fiction]".
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = writeWords(*it, key, write);
        return array;
    }
    // Empty strings are left empty, so a book without a narrator doesn't get a pattern with
    // nothing in it.
    if (value.isString() && wordKeys.contains(key) && !value.toString().isEmpty())
        return write(value.toString());
    return value;
}
} // namespace

// Answers pass through unchanged when there is no pattern, when the status is not 200, when the
// body is empty or when it is not JSON, such as the plain "OK" of a progress update.
FakeResponse DemoLibrary::withWordsWritten(FakeResponse response) const
{
    if (m_options.wordsPattern.isEmpty() || response.statusCode() != 200 || response.body().isEmpty())
        return response;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body(), &error);
    if (error.error != QJsonParseError::NoError)
        return response;
    const auto write = [this](const QString &words) { return m_options.wordsPattern.arg(words); };
    // The top level can be an array, as for the home rows, or an object. It starts with an empty
    // key, which is not a word key.
    const QJsonValue written = writeWords(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()),
                                          QString(), write);
    const QJsonDocument out = written.isArray() ? QJsonDocument(written.toArray()) : QJsonDocument(written.toObject());
    return FakeResponse::json(out.toJson(QJsonDocument::Compact));
}

void DemoLibrary::addRoutes()
{
    m_server.setFallback(FakeResponse::text("Not Found", 404));
    // Takes every request, so answer() alone decides what is found. The words are rewritten only
    // after the answer is complete; login and search therefore compare with the plain words, not
    // the written ones. The handler holds this pointer, so the library must live as long as the
    // server may call it.
    m_server.routeWhen([](const RecordedRequest &) { return true; },
                       [this](const RecordedRequest &request) { return withWordsWritten(answer(request)); });
}

} // namespace Demo
