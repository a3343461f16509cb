// The demo's podcast library: three podcasts whose episodes show every list of the podcast screens.
//
// - "Kitchen Radio": three dated episodes, never played.
// - "The Night Desk": 24 weekly episodes (more than a podcast page lists), explicit, with genres;
//   the four oldest finished, two in progress; its description is HTML.
// - "Field Recordings": a serial read from a folder: no author, no cover, no release dates; one
//   episode finished.
// The home rows follow the progress the app reports: "continue-listening" holds the episodes in
// progress, "listen-again" the finished ones; the latest episodes leave finished ones out, as the
// server does.

#include "DemoLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>

#include <algorithm>

using TestSupport::FakeResponse;
using TestSupport::RecordedRequest;

namespace Demo {

namespace {

// One day in milliseconds, 86,400,000, kept as a double because the timestamps it is subtracted
// from are doubles too.
constexpr double day = 24 * 3600 * 1000.0;

// Takes an array or an object. Any other value goes through toObject() and is sent as an empty
// object.
FakeResponse jsonAnswer(const QJsonValue &value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return FakeResponse::json(document.toJson(QJsonDocument::Compact));
}

// Episode ids need only be unique within their podcast, so the podcast id is part of the key, as
// in "podcast-night-desk/night-desk-01". The lookups in m_progress below depend on this exact
// form.
QString progressKey(const QString &podcastId, const QString &episodeId)
{
    return podcastId + QLatin1Char('/') + episodeId;
}

} // namespace

// Expects `now` in milliseconds since the epoch. The episodes get no audio file here and the
// podcasts no cover path: makePodcastMedia fills in both, so it has to run afterwards. A second
// call would append the same podcasts again.
void DemoLibrary::addPodcasts(double now)
{
    // An episode's audio says `spoken`, padded to its length; episodes that say the same at the
    // same length share one file (makePodcastMedia), which keeps the start of the server short.
    const auto addEpisode = [](PodcastData &podcast, const QString &id, const QString &title, const QString &description,
                               std::optional<double> publishedAt, double duration, const QString &ino,
                               const QString &spoken) {
        EpisodeData episode;
        episode.id = id;
        // Counted before the append, so the first episode gets 1 and the order of the calls sets
        // the numbering.
        episode.index = int(podcast.episodes.size()) + 1;
        episode.title = title;
        episode.description = description;
        // Both date fields are set together or not at all. episodeJson decides by pubDate whether
        // an episode is dated, while the sorting in answerPodcastLibrary goes by publishedAt, so
        // the two must agree.
        if (publishedAt) {
            episode.publishedAt = *publishedAt;
            // The cast drops fractions of a millisecond. 86,400,000 would give "Fri, 02 Jan 1970
            // 00:00:00 +0000".
            episode.pubDate = QDateTime::fromMSecsSinceEpoch(qint64(*publishedAt), Qt::UTC).toString(Qt::RFC2822Date);
        }
        episode.track = {ino, title, spoken, duration, {}};
        podcast.episodes.append(episode);
    };

    PodcastData kitchen;
    kitchen.id = QStringLiteral("podcast-kitchen-radio");
    kitchen.podcastId = QStringLiteral("podcast-media-kitchen-radio");
    kitchen.title = QStringLiteral("Kitchen Radio");
    kitchen.author = QStringLiteral("The Kitchen Crew");
    kitchen.description = QStringLiteral("Short talks recorded next to the stove.");
    kitchen.genres = {QStringLiteral("Food")};
    kitchen.type = QStringLiteral("episodic");
    kitchen.hue = 110;
    kitchen.addedAt = now - 2 * day;
    const QStringList dishes = {QStringLiteral("Bread"), QStringLiteral("Soup"), QStringLiteral("Tea")};
    // The three come out 10, 7 and 4 days before now. Each says its own number and dish, so none
    // of them shares an audio file with another.
    for (int i = 0; i < dishes.size(); ++i)
        addEpisode(kitchen, QStringLiteral("episode-%1").arg(i + 1),
                   QStringLiteral("Episode %1: %2").arg(i + 1).arg(dishes.at(i)),
                   QStringLiteral("<p>Everything about %1.</p>").arg(dishes.at(i).toLower()), now - (10 - 3 * i) * day,
                   15, QStringLiteral("300%1").arg(i + 1),
                   QStringLiteral("Kitchen Radio, episode %1. Today: %2.").arg(i + 1).arg(dishes.at(i)));
    m_podcasts.append(kitchen);

    PodcastData desk;
    desk.id = QStringLiteral("podcast-night-desk");
    desk.podcastId = QStringLiteral("podcast-media-night-desk");
    desk.title = QStringLiteral("The Night Desk");
    desk.author = QStringLiteral("Ines Marlow");
    desk.description = QStringLiteral("<p>The day's <b>news</b>, read slowly after midnight.</p>"
                                      "<p>New episodes every Friday &amp; on the nights that need one.</p>");
    desk.genres = {QStringLiteral("News"), QStringLiteral("Politics")};
    desk.type = QStringLiteral("episodic");
    desk.explicit_ = true;
    desk.hue = 230;
    desk.addedAt = now - 5 * day;
    // The position in this list decides an episode's id, number, date and length, and the progress
    // recorded at the end of this method picks episodes by position. Inserting a topic anywhere
    // but at the end shifts all of these.
    const QStringList topics = {
        QStringLiteral("The Late Budget"),     QStringLiteral("Bridges"),          QStringLiteral("A Quiet Election"),
        QStringLiteral("Harbour Strike"),      QStringLiteral("Weather Desk"),     QStringLiteral("The Long Count"),
        QStringLiteral("Night Trains"),        QStringLiteral("Letters"),          QStringLiteral("the Archive"),
        QStringLiteral("Small Towns"),         QStringLiteral("Power Cuts"),       QStringLiteral("Open Borders"),
        QStringLiteral("The Recount"),         QStringLiteral("Radio Silence"),    QStringLiteral("Ferry Lines"),
        QStringLiteral("Street Names"),        QStringLiteral("A Show of Hands"),  QStringLiteral("Lighthouses"),
        QStringLiteral("Market Day"),          QStringLiteral("Winter Roads"),     QStringLiteral("The Census"),
        QStringLiteral("Old Maps"),            QStringLiteral("Midnight Edition"), QStringLiteral("Year in Review"),
    };
    // Oldest first, a week apart; the newest came out yesterday.
    for (int i = 0; i < topics.size(); ++i) {
        // With 24 topics the first lies 1 + 7 * 23 = 162 days back, the last but one 8 days and
        // the last 1 day.
        const double published = now - (1 + 7 * (topics.size() - 1 - i)) * day;
        // The number is padded to two digits, giving "night-desk-01" and "4001". Lengths cycle
        // through 12, 19 and 26 while the spoken text stays the same, so the 24 episodes need only
        // three audio files.
        addEpisode(desk, QStringLiteral("night-desk-%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                   QStringLiteral("%1. %2").arg(i + 1).arg(topics.at(i)),
                   QStringLiteral("<p>Tonight: <i>%1</i>, with the papers of the day.</p>").arg(topics.at(i).toLower()),
                   published, 12 + 7 * (i % 3), QStringLiteral("40%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                   QStringLiteral("The Night Desk. Tonight's edition."));
    }
    m_podcasts.append(desk);

    PodcastData field;
    field.id = QStringLiteral("podcast-field-recordings");
    field.podcastId = QStringLiteral("podcast-media-field-recordings");
    field.title = QStringLiteral("Field Recordings");
    field.description = QStringLiteral("<p>Sounds of places &amp; things, recorded as found.</p>");
    field.type = QStringLiteral("serial");
    // makePodcastCovers passes this podcast over, and its JSON carries a null coverPath.
    field.hasCover = false;
    field.addedAt = now - 8 * day;
    const QStringList places = {QStringLiteral("Rain on a Tin Roof"), QStringLiteral("Station Hall"),
                                QStringLiteral("Beech Wood at Dawn"), QStringLiteral("Night Market"),
                                QStringLiteral("Harbour Wall")};
    // The third episode gets no description, which episodeJson turns into null. Lengths alternate
    // between 10 and 18 with one spoken text, so two audio files serve all five episodes.
    for (int i = 0; i < places.size(); ++i)
        addEpisode(field, QStringLiteral("field-%1").arg(i + 1), places.at(i),
                   i == 2 ? QString() : QStringLiteral("<p>%1, as it was.</p>").arg(places.at(i)), std::nullopt,
                   10 + 8 * (i % 2), QStringLiteral("50%1").arg(i + 1), QStringLiteral("Field Recordings."));
    m_podcasts.append(field);

    // What the user has listened to before: finished and in-progress episodes.
    for (int i = 0; i < 4; ++i) {
        // Positions 0 to 3 are the oldest because the topics run oldest first. `desk` was copied
        // into m_podcasts above: reading it here is fine, but a change made to it now would not
        // reach the library.
        const EpisodeData &old = desk.episodes.at(i);
        recordProgress(desk.id, old.id, old.track.duration, old.track.duration, true);
    }
    // Episodes 21 and 23, 26 and 19 long, stand at 10.4 and 7.6. The position has to be above
    // zero, or the "continue-listening" row would leave them out.
    for (const int i : {20, 22}) {
        const EpisodeData &started = desk.episodes.at(i);
        recordProgress(desk.id, started.id, started.track.duration * 0.4, started.track.duration, std::nullopt);
    }
    const EpisodeData &heard = field.episodes.at(0);
    recordProgress(field.id, heard.id, heard.track.duration, heard.track.duration, true);
}

// Gives each episode its audio file, then draws the covers. The first audio that fails ends the
// run with false: episodes handled before it keep their files, later ones have none, and no cover
// is drawn.
bool DemoLibrary::makePodcastMedia(QString *error)
{
    const QDir folder(m_options.mediaFolder);
    QHash<QString, Track> made; // by what it says and its length
    for (PodcastData &podcast : m_podcasts) {
        for (EpisodeData &episode : podcast.episodes) {
            // Built before makeAudio runs, from the length that was asked for, for example "Field
            // Recordings.|10". Later episodes asking for the same text and length therefore find
            // the entry whatever makeAudio does to the track.
            const QString key = episode.track.text + QLatin1Char('|') + QString::number(episode.track.duration);
            if (const auto found = made.constFind(key); found != made.constEnd()) {
                // The length is taken over with the file, so that episodes sharing a file also
                // report the same duration.
                episode.track.file = found->file;
                episode.track.duration = found->duration;
                continue;
            }
            // A shared file carries the id of the first episode that needed it, such as
            // night-desk-01.mp3 for the 12-long ones. All podcasts write to one folder, so episode
            // ids that name a file must not repeat across podcasts.
            episode.track.file = folder.filePath(episode.id + QStringLiteral(".mp3"));
            if (!makeAudio(episode.track, error))
                return false;
            // Entered only after makeAudio has succeeded, so a later episode can't pick up a file
            // that was not made.
            made.insert(key, episode.track);
        }
    }
    makePodcastCovers(m_options.mediaFolder);
    return true;
}

void DemoLibrary::makePodcastCovers(const QString &folder)
{
    for (PodcastData &podcast : m_podcasts) {
        if (podcast.hasCover) {
            podcast.cover = QDir(folder).filePath(podcast.id + QStringLiteral(".png"));
            makeCover(podcast.cover, podcast.title, podcast.author, podcast.hue);
        }
    }
}

// Returns null for an unknown id. The pointer leads into m_podcasts and is good only as long as
// that list is not changed.
const DemoLibrary::PodcastData *DemoLibrary::podcast(const QString &id) const
{
    for (const PodcastData &p : m_podcasts)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Null when either the podcast or the episode is unknown, so callers need a single check. The
// pointer has the same lifetime as the one from podcast().
const DemoLibrary::EpisodeData *DemoLibrary::episode(const QString &podcastId, const QString &episodeId) const
{
    if (const PodcastData *p = podcast(podcastId)) {
        for (const EpisodeData &e : p->episodes)
            if (e.id == episodeId)
                return &e;
    }
    return nullptr;
}

// An episode without recorded progress, or with an unknown id, counts as not finished, because the
// missing entry reads as an empty object.
bool DemoLibrary::finished(const QString &podcastId, const QString &episodeId) const
{
    return m_progress.value(progressKey(podcastId, episodeId)).value("isFinished").toBool();
}

// `withPodcast` is for lists where the episode stands alone, as in "recent-episodes". Inside a
// podcast item it is false, since the surrounding object already describes the podcast.
QJsonObject DemoLibrary::episodeJson(const PodcastData &podcast, const EpisodeData &episode, bool withPodcast) const
{
    // Worked out from the duration, not read from the file: 8000 bytes for each second, so 12
    // seconds give 96000.
    const qint64 size = qint64(64000 / 8 * episode.track.duration);
    // An undated episode keeps the keys season, pubDate and publishedAt, but with null values.
    // Without this check, publishedAt would show the field's default as if it were a date.
    const bool dated = !episode.pubDate.isEmpty();
    QJsonObject json{{"libraryItemId", podcast.id}, {"podcastId", podcast.podcastId}, {"id", episode.id},
                     {"index", episode.index}, {"season", dated ? QJsonValue("1") : QJsonValue()},
                     {"episode", QString::number(episode.index)}, {"title", episode.title},
                     {"description", episode.description.isEmpty() ? QJsonValue() : QJsonValue(episode.description)},
                     {"pubDate", dated ? QJsonValue(episode.pubDate) : QJsonValue()},
                     {"publishedAt", dated ? QJsonValue(episode.publishedAt) : QJsonValue()},
                     {"addedAt", podcast.addedAt}, {"updatedAt", podcast.addedAt},
                     {"size", size}, {"duration", episode.track.duration}, {"chapters", QJsonArray()},
                     {"audioFile", QJsonObject{{"duration", episode.track.duration}, {"codec", "mp3"},
                                               {"channelLayout", "mono"}, {"metadata", QJsonObject{{"size", double(size)}}}}},
                     {"audioTrack", trackJson(podcast.id, episode.track, 1, 0)}};
    if (withPodcast) {
        json.insert("podcast", QJsonObject{{"id", podcast.podcastId}, {"libraryItemId", podcast.id},
                                           {"author", podcast.author.isEmpty() ? QJsonValue() : QJsonValue(podcast.author)},
                                           {"coverPath", podcast.hasCover ? QJsonValue(QStringLiteral("/demo/") + podcast.id
                                                                                       + QStringLiteral(".png"))
                                                                          : QJsonValue()},
                                           {"metadata", QJsonObject{{"title", podcast.title},
                                                                    {"author", podcast.author.isEmpty() ? QJsonValue()
                                                                                                        : QJsonValue(podcast.author)},
                                                                    {"genres", QJsonArray::fromStringList(podcast.genres)}}}});
    }
    return json;
}

// The short form still gives the number of episodes; `expanded` adds the episodes themselves, in
// stored order, which is oldest first for the dated podcasts.
QJsonObject DemoLibrary::podcastItem(const PodcastData &podcast, bool expanded) const
{
    QJsonObject media{{"metadata", QJsonObject{{"title", podcast.title}, {"titleIgnorePrefix", podcast.title},
                                               {"author", podcast.author.isEmpty() ? QJsonValue() : QJsonValue(podcast.author)},
                                               {"description", podcast.description},
                                               {"genres", QJsonArray::fromStringList(podcast.genres)},
                                               {"explicit", podcast.explicit_}, {"language", "en"},
                                               {"type", podcast.type}, {"releaseDate", QJsonValue()}}},
                      {"coverPath", podcast.hasCover ? QJsonValue(QStringLiteral("/demo/") + podcast.id + QStringLiteral(".png"))
                                                     : QJsonValue()},
                      {"tags", QJsonArray()}, {"numEpisodes", podcast.episodes.size()}};
    if (expanded) {
        QJsonArray episodes;
        for (const EpisodeData &episode : podcast.episodes)
            episodes.append(episodeJson(podcast, episode, false));
        media.insert("episodes", episodes);
    }
    return QJsonObject{{"id", podcast.id}, {"libraryId", QString::fromLatin1(podcastLibraryId)},
                       {"path", QStringLiteral("/demo/") + podcast.id}, {"mediaType", "podcast"},
                       {"addedAt", podcast.addedAt}, {"updatedAt", podcast.addedAt}, {"numEpisodes", podcast.episodes.size()},
                       {"media", media}};
}

// Answers the request named by `what`, matched exactly. An unknown name gives nullopt, which the
// caller can tell apart from an empty result.
std::optional<FakeResponse> DemoLibrary::answerPodcastLibrary(const QString &what, const RecordedRequest &request) const
{
    // Points into m_podcasts, so entries must not outlive this call.
    struct Entry {
        const PodcastData *podcast;
        const EpisodeData *episode;
    };
    QList<Entry> all;
    for (const PodcastData &p : m_podcasts)
        for (const EpisodeData &e : p.episodes)
            all.append({&p, &e});
    // Newest first; undated episodes last.
    std::stable_sort(all.begin(), all.end(), [](const Entry &a, const Entry &b) {
        // Undated episodes share the default publishedAt and compare equal. The stable sort then
        // keeps them in stored order, field-1 to field-5.
        return a.episode->publishedAt > b.episode->publishedAt;
    });

    if (what == QLatin1String("items")) {
        QJsonArray results;
        for (const PodcastData &p : m_podcasts)
            results.append(podcastItem(p, false));
        return jsonAnswer(QJsonObject{{"results", results}, {"total", m_podcasts.size()}});
    }
    if (what == QLatin1String("personalized")) {
        // Episode rows carry the podcast with the episode as "recentEpisode".
        const auto episodeRow = [this](const QString &id, const QString &label, const QList<Entry> &entries) {
            QJsonArray entities;
            for (const Entry &entry : entries) {
                // A fresh item for each entry: a podcast with several episodes in a row appears
                // once for each of them, each time with a different "recentEpisode".
                QJsonObject item = podcastItem(*entry.podcast, false);
                item.insert("recentEpisode", episodeJson(*entry.podcast, *entry.episode, false));
                entities.append(item);
            }
            return QJsonObject{{"id", id}, {"label", label}, {"type", "episode"}, {"entities", entities}};
        };
        // Both lists are filled from the sorted `all`, so they run by release date, not by when an
        // episode was last heard. At the start `heard` holds night-desk-04 down to 01, then the
        // undated field-1.
        QList<Entry> inProgress;
        QList<Entry> heard;
        for (const Entry &entry : all) {
            const QJsonObject progress = m_progress.value(progressKey(entry.podcast->id, entry.episode->id));
            if (progress.isEmpty())
                continue;
            // A progress reset to the start (marked unfinished) is in neither row, as on the server.
            if (progress.value("isFinished").toBool())
                heard.append(entry);
            else if (progress.value("currentTime").toDouble() > 0)
                inProgress.append(entry);
        }
        QJsonArray podcasts;
        // Sorting pointers leaves m_podcasts in its own order and copies no podcast.
        QList<const PodcastData *> added;
        for (const PodcastData &p : m_podcasts)
            added.append(&p);
        std::sort(added.begin(), added.end(), [](auto *a, auto *b) { return a->addedAt > b->addedAt; });
        for (const PodcastData *p : added)
            podcasts.append(podcastItem(*p, false));
        // Rows without entities are left out, as the server does.
        QJsonArray rows;
        if (!inProgress.isEmpty())
            rows.append(episodeRow(QStringLiteral("continue-listening"), QStringLiteral("Continue Listening"), inProgress));
        // Finished episodes are not filtered out here. At the start the six are night-desk-24,
        // Kitchen Radio 3 and 2, night-desk-23, Kitchen Radio 1 and night-desk-22, at 1, 4, 7, 8,
        // 10 and 15 days old.
        rows.append(episodeRow(QStringLiteral("newest-episodes"), QStringLiteral("Newest Episodes"), all.mid(0, 6)));
        rows.append(QJsonObject{{"id", "recently-added"}, {"label", "Recently Added"}, {"type", "podcast"},
                                {"entities", podcasts}});
        if (!heard.isEmpty())
            rows.append(episodeRow(QStringLiteral("listen-again"), QStringLiteral("Listen Again"), heard));
        return jsonAnswer(rows);
    }
    if (what == QLatin1String("recent-episodes")) {
        // A limit that is not a number becomes 0 and, like a negative one, gives an empty list.
        const int limit = request.queryValue(QStringLiteral("limit")).value_or(QStringLiteral("20")).toInt();
        QJsonArray episodes;
        for (const Entry &entry : all) {
            // Compares what has been collected, not what has been looked at, so finished episodes
            // passed over do not use up the limit.
            if (episodes.size() >= limit)
                break;
            if (!finished(entry.podcast->id, entry.episode->id))
                episodes.append(episodeJson(*entry.podcast, *entry.episode, true));
        }
        return jsonAnswer(QJsonObject{{"episodes", episodes}});
    }
    if (what == QLatin1String("search")) {
        // A missing "q" becomes an empty query, which every title contains, so all podcasts are
        // returned.
        const QString query = request.queryValue(QStringLiteral("q")).value_or(QString());
        QJsonArray hits;
        for (const PodcastData &p : m_podcasts)
            if (p.title.contains(query, Qt::CaseInsensitive))
                hits.append(QJsonObject{{"libraryItem", podcastItem(p, false)}, {"matchKey", "title"}, {"matchText", p.title}});
        // The kinds that are not searched are still sent, as empty arrays, so the answer has the
        // same keys whatever the query.
        return jsonAnswer(QJsonObject{{"book", QJsonArray()}, {"podcast", hits}, {"series", QJsonArray()},
                                      {"authors", QJsonArray()}, {"tags", QJsonArray()}});
    }
    return std::nullopt;
}

} // namespace Demo
