/*
 * Runs recorded and hand-written server answers through decoding and conversion and holds the
 * results to fixed rules, under Qt Test. The bytes of an answer go through decodeRecord() into a
 * plain record and from there through a conversion function into a model object, or through a
 * listing decoder that does both in one call. What goes wrong on the way arrives as a
 * DecodingError with a kind and a path, and many cases compare exactly those. Free helpers load
 * fixtures, choose the decoding by file name and turn results into comparable text. The slots
 * share only a constant image context, so they do not depend on each other's order; a slot ending
 * in _data fills the rows for its namesake.
 */
#include "Base/Records/Conversion.h"
#include "Base/Records/Decoding.h"
#include "Base/Records/Listings.h"
#include "Base/Records/SplitAnswer.h"

#include <QBuffer>
#include <QThreadPool>
#include <QtTest>

using namespace ServerRecords;

namespace {

// Answers the whole content of one fixture. A missing file ends the run through qFatal() instead
// of giving empty bytes, because empty bytes are themselves a case that decodes to notJson and
// could be mistaken for a result.
QByteArray fixture(const QString &name)
{
    // The directory macro must expand to a plain string literal: it is joined with "/" at compile
    // time, before QStringLiteral sees it.
    QFile file(QStringLiteral(HEARTHLARK_FIXTURES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The address has a path, "/sub", so that the expected image addresses below also show that a
// server living under a path keeps it. The token has to be absent from those addresses.
ImageContext context()
{
    return ImageContext{QUrl(QStringLiteral("https://abs.example.org/sub")), QStringLiteral("tok-en")};
}

// Being at namespace scope, this can be used inside lambdas that capture nothing, which is how
// most conversion calls below are written. It is const, so the slots and the pool threads can
// share it.
const ImageContext ctx = context();

// Decodes and converts a recorded answer the way the client's operation for it does; answers
// the number of model objects made.
int decodeAndConvert(const QString &name)
{
    // The branches below are tried from top to bottom and match by whole name, prefix or suffix. A
    // new fixture needs a branch of its own or a name that fits an existing one, and a broad
    // prefix placed too early would take names meant for a later branch.
    int made = 0;
    // Adds the length of a converted list. The conversion runs while the argument is evaluated, so
    // a list with one bad entry throws before the total changes.
    auto count = [&](const auto &list) { made += int(list.size()); };
    if (name == QLatin1String("ping.json")) {
        // An answer that decodes but says success is false counts as nothing made, which the
        // calling test reports as a failure.
        return decodeRecord<PingResponse>(fixture(name)).success ? 1 : 0;
    }
    if (name == QLatin1String("login.json") || name == QLatin1String("authorize.json")) {
        // One is added for the user itself, so a login without any media progress still counts as
        // something made.
        return int(decodeRecord<AuthorizationResponse>(fixture(name)).user.mediaProgress.size()) + 1;
    }
    if (name == QLatin1String("libraries.json"))
        return int(decodeRecord<LibrariesResponse>(fixture(name)).libraries.size());
    // A single progress record has no model object to convert to here; decoding it without a throw
    // is the whole check.
    if (name.startsWith(QLatin1String("me-progress"))) {
        (void)decodeRecord<MediaProgress>(fixture(name));
        return 1;
    }
    if (name.endsWith(QLatin1String("-home.json"))) {
        // A home answer is an array of rows, and the type text of a row decides which conversion
        // its entities need. A row of a type not listed here, such as "series", is decoded with
        // the rest but adds nothing to the count.
        for (const AudiobookshelfHomeRow &row : decodeRecord<HomeRowsResponse>(fixture(name))) {
            if (row.type == QLatin1String("book"))
                count(convertAll<AudiobookPtr>(row.entities, [](const auto &e) { return audiobookFromAudiobookshelfItem(e, ctx); }));
            else if (row.type == QLatin1String("authors"))
                count(convertAll<AuthorPtr>(row.entities, [](const auto &e) { return authorFromAudiobookshelfItem(e, ctx); }));
            else if (row.type == QLatin1String("podcast"))
                count(convertAll<PodcastPtr>(row.entities, [](const auto &e) { return podcastFromAudiobookshelfItem(e, ctx); }));
            else if (row.type == QLatin1String("episode"))
                count(convertAll<EpisodePtr>(row.entities, [](const AudiobookshelfItem &e) {
                    // An entity of an episode row is the podcast's item with the episode inside
                    // it. Without that episode there is nothing to convert, so the case is raised
                    // as a conversion failure rather than reading an empty optional.
                    if (!e.recentEpisode)
                        throw DecodingError(DecodingError::Kind::notConvertible, QStringLiteral("recentEpisode"));
                    // Both records are passed on: the episode for its own fields and the
                    // surrounding item for what belongs to the podcast.
                    return episodeFromPodcastEpisode(*e.recentEpisode, e, ctx);
                }));
        }
        return made;
    }
    // Books, podcasts and series pages share one envelope, ResultResponse, with the entries under
    // "results". The envelope is not asked which kind it holds; the file name chooses the
    // conversion.
    if (name == QLatin1String("items-page.json") || name == QLatin1String("series-items-page.json")) {
        count(convertAll<AudiobookPtr>(decodeRecord<ResultResponse>(fixture(name)).results,
                                       [](const auto &e) { return audiobookFromAudiobookshelfItem(e, ctx); }));
        return made;
    }
    if (name == QLatin1String("podcasts-items-page.json")) {
        count(convertAll<PodcastPtr>(decodeRecord<ResultResponse>(fixture(name)).results,
                                     [](const auto &e) { return podcastFromAudiobookshelfItem(e, ctx); }));
        return made;
    }
    if (name == QLatin1String("series.json")) {
        count(convertAll<SeriesPtr>(decodeRecord<ResultResponse>(fixture(name)).results,
                                    [](const auto &e) { return seriesFromAudiobookshelfItem(e, ctx); }));
        return made;
    }
    if (name == QLatin1String("series-one.json")) {
        (void)seriesFromAudiobookshelfItem(decodeRecord<AudiobookshelfItem>(fixture(name)), ctx);
        return 1;
    }
    if (name == QLatin1String("authors.json")) {
        count(convertAll<AuthorPtr>(decodeRecord<AuthorsResponse>(fixture(name)).authors,
                                    [](const auto &e) { return authorFromAudiobookshelfItem(e, ctx); }));
        return made;
    }
    if (name.startsWith(QLatin1String("author-with-items"))) {
        // The record is kept in a variable because three conversions read it: the author, the
        // author's books and the author's series. The two lists are optional, and a missing one
        // counts as empty.
        const auto author = decodeRecord<AudiobookshelfItem>(fixture(name));
        (void)authorFromAudiobookshelfItem(author, ctx);
        count(convertAll<AudiobookPtr>(author.libraryItems.value_or(QList<AudiobookshelfItem>()),
                                       [](const auto &e) { return audiobookFromAudiobookshelfItem(e, ctx); }));
        count(convertAll<SeriesPtr>(author.series.value_or(QList<AudiobookshelfItem>()),
                                    [](const auto &e) { return seriesFromAudiobookshelfItem(e, ctx); }));
        // The author adds one to the books and series already counted.
        return made + 1;
    }
    if (name.startsWith(QLatin1String("search"))) {
        const auto search = decodeRecord<SearchResponse>(fixture(name));
        // Stands in for a missing list of book or podcast hits, which have the same element type.
        // Series hits have a type of their own and author hits are plain items, so those two need
        // other empty lists.
        const auto none = QList<SearchResponse::SearchLibraryItem>();
        count(convertAll<AudiobookPtr>(search.book.value_or(none), [](const auto &hit) {
            return audiobookFromAudiobookshelfItem(hit.libraryItem, ctx);
        }));
        count(convertAll<PodcastPtr>(search.podcast.value_or(none), [](const auto &hit) {
            return podcastFromAudiobookshelfItem(hit.libraryItem, ctx);
        }));
        // A series hit keeps the series and its books side by side, unlike an item that holds its
        // books itself, hence the separate conversion function with two arguments.
        count(convertAll<SeriesPtr>(search.series.value_or(QList<SearchResponse::SearchSeries>()),
                                    [](const auto &hit) { return seriesFromSearchSeries(hit.series, hit.books, ctx); }));
        count(convertAll<AuthorPtr>(search.authors.value_or(QList<AudiobookshelfItem>()),
                                    [](const auto &e) { return authorFromAudiobookshelfItem(e, ctx); }));
        return made;
    }
    if (name.startsWith(QLatin1String("recent-episodes"))) {
        count(convertAll<EpisodePtr>(decodeRecord<EpisodesResponse>(fixture(name)).episodes,
                                     [](const auto &e) { return episodeFromRecentEpisode(e, ctx); }));
        return made;
    }
    if (name.startsWith(QLatin1String("play-session"))) {
        // A play session is read with the same record as a library item, but its tracks and
        // chapters lie at the top level and not under media.
        const auto session = decodeRecord<AudiobookshelfItem>(fixture(name));
        count(convertAll<PlayableItem::AudioTrack>(session.audioTracks.value_or(QList<AudiobookshelfAudioTrack>()),
                                                   audioTrackFromAudiobookshelfAudioTrack));
        count(convertAll<PlayableItem::Chapter>(session.chapters.value_or(QList<AudiobookshelfChapter>()),
                                                chapterFromAudiobookshelfChapter));
        return made;
    }
    // The hyphen matters: "items-page.json" does not start with "item-", so the pages cannot land
    // in this branch.
    if (name.startsWith(QLatin1String("item-"))) {
        const auto item = decodeRecord<AudiobookshelfItem>(fixture(name));
        // Detailed item answers are expected to carry their media and lists, so value() is used
        // from here on: a missing list must fail the row, where value_or() would count it as empty
        // and let it pass.
        const AudiobookshelfItemMedia &media = item.media.value();
        if (item.mediaType == QLatin1String("book")) {
            (void)audiobookFromAudiobookshelfItem(item, ctx);
            count(convertAll<PlayableItem::AudioTrack>(media.tracks.value(), audioTrackFromAudiobookshelfAudioTrack));
            count(convertAll<PlayableItem::Chapter>(media.chapters.value(), chapterFromAudiobookshelfChapter));
        } else {
            (void)podcastFromAudiobookshelfItem(item, ctx);
            count(convertAll<EpisodePtr>(media.episodes.value(), [&](const auto &e) {
                return episodeFromPodcastEpisode(e, item, ctx);
            }));
            // The call to value() above has already shown that the list is present, so it can be
            // dereferenced here without another check.
            for (const auto &episode : *media.episodes) {
                // An episode may bring its own audio track, which is converted as well. The comma
                // joins the discarded conversion and the count into one statement, so a podcast
                // with two episodes that both have tracks answers 2 + 2 + 1 = 5.
                if (episode.audioTrack)
                    (void)audioTrackFromAudiobookshelfAudioTrack(*episode.audioTrack), ++made;
            }
        }
        return made + 1;
    }
    // Reached when no branch knows the name. qFatal() does not return, which is why the function
    // can end without a return value.
    qFatal("no decoding for fixture %s", qPrintable(name));
}

template <typename T>
DecodingError decodingFailure(const QByteArray &json)
{
    // Only DecodingError is caught; another exception type leaves the helper and fails the test
    // that called it.
    try {
        (void)decodeRecord<T>(json);
    } catch (const DecodingError &error) {
        return error;
    }
    // Nothing was thrown, so there is no error to hand back. The path "<decoded>" marks this case,
    // and it shows up in the output when a comparison of paths fails.
    return DecodingError(DecodingError::Kind::notJson, QStringLiteral("<decoded>"));
}

// Converts to UTC before formatting, so the expected texts hold in whichever time zone the tests
// run.
QString utc(const QDateTime &date) { return date.toUTC().toString(Qt::ISODateWithMs); }

// What a decoding gave, as text: "<id> <name> <image url>" per object, or the failure's message.
template <typename Make>
QStringList outcome(Make &&make)
{
    // Comparing texts instead of objects lets two separately made lists be equal when their ids,
    // names and image addresses agree, and lets a failure be compared in the same way as a
    // success.
    QStringList out;
    try {
        for (const auto &object : make()) {
            const auto &image = object->image();
            // An object without an image leaves an empty text after the last space, so a cover
            // present on one side and missing on the other is still seen as a difference.
            out.append(object->id() + u' ' + object->name() + u' '
                       + (image ? image->url.toString(QUrl::FullyEncoded) : QString()));
        }
    } catch (const DecodingError &error) {
        // Assigns rather than appends: a failure replaces whatever was collected, so a partial
        // list never appears beside a message. The message names the path, so two failures are
        // equal only if they point at the same place.
        out = {QStringLiteral("failed: ") + error.message()};
    }
    return out;
}

} // namespace

// Each private slot without the _data ending is one test function, called by Qt Test once for each
// row or once if it has no rows. No members are kept, so a slot can be run alone from the command
// line.
class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyRecordedAnswerDecodesAndConverts_data()
    {
        QTest::addColumn<QString>("name");
        // Only JSON recordings are listed; the plain text ones are left to the test that expects
        // them to fail. Sorting by name keeps the row order the same between file systems.
        const QStringList files = QDir(QStringLiteral(HEARTHLARK_FIXTURES_DIR))
                                      .entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        // A wrong or half-filled directory gives a short or empty list without an error, and the
        // test would then pass with little or nothing checked. This lower bound turns that into a
        // failure.
        QVERIFY(files.size() >= 35);
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << file;
    }

    // With the mends for real servers applied, every recorded answer decodes and converts,
    // including the transcoded session, the search hits and the author lookups.
    void everyRecordedAnswerDecodesAndConverts()
    {
        QFETCH(QString, name);
        try {
            const int made = decodeAndConvert(name);
            // Recordings that may rightly hold no objects are excused from the count but still
            // have to decode and convert without a throw. The others must yield at least one
            // object, so that a decoder that silently drops entries is noticed.
            if (!name.contains(QLatin1String("empty")) && !name.contains(QLatin1String("no-hits"))
                && name != QLatin1String("search-episode-hits.json")
                && name != QLatin1String("series-one.json"))
                QVERIFY2(made > 0, "nothing converted");
        } catch (const DecodingError &error) {
            QFAIL(qPrintable(error.message()));
        }
    }

    // These recordings are answers whose body is plain text and not JSON, so they must be told
    // apart from JSON that has the wrong shape.
    void plainTextAnswersFailAsNotJson_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("login-bad-password") << QStringLiteral("login-bad-password.txt");
        QTest::newRow("recent-episodes-book-library") << QStringLiteral("recent-episodes-book-library.txt");
        QTest::newRow("session-sync") << QStringLiteral("session-sync.txt");
    }

    void plainTextAnswersFailAsNotJson()
    {
        QFETCH(QString, name);
        // One record type serves for the three rows because the expected failure is about the text
        // itself, not about a field of EpisodesResponse.
        QCOMPARE(decodingFailure<EpisodesResponse>(fixture(name)).kind(), DecodingError::Kind::notJson);
    }

    // Rows for the item record: the JSON text, the expected kind of failure and the expected path.
    // The names of the rows say what is unusual in each text.
    void strictRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind"); // -1: decodes
        QTest::addColumn<QString>("path");
        const int ok = -1;
        // The column is an int and not the enum, because -1 for "decodes" has no place among the
        // kinds.
        auto k = [](DecodingError::Kind kind) { return int(kind); };
        using K = DecodingError::Kind;
        // At decoding the id is the only key the item's root requires. Fields such as size or
        // libraryId are needed later, by the conversion, and are reported then.
        QTest::newRow("only id") << QByteArray(R"({"id":"a"})") << ok << QString();
        QTest::newRow("missing id") << QByteArray(R"({"name":"a"})") << k(K::missingKey) << "id";
        QTest::newRow("null id") << QByteArray(R"({"id":null})") << k(K::nullValue) << "id";
        QTest::newRow("number id") << QByteArray(R"({"id":5})") << k(K::wrongType) << "id";
        // Null in an optional field reads as absent, while null in a required field is a failure
        // of its own, as the row above it shows.
        QTest::newRow("null optional") << QByteArray(R"({"id":"a","libraryId":null})") << ok << QString();
        // Being optional excuses a missing value, not a value of another type.
        QTest::newRow("wrong optional") << QByteArray(R"({"id":"a","path":7})") << k(K::wrongType) << "path";
        QTest::newRow("size whole") << QByteArray(R"({"id":"a","size":123456789})") << ok << QString();
        // What counts is the value and not the spelling: 123456789.0 and 1e3 are whole and fit an
        // integer field, 1.5 is not whole, and "12" is a text and is not converted.
        QTest::newRow("size 2.0") << QByteArray(R"({"id":"a","size":123456789.0})") << ok << QString();
        QTest::newRow("size 1e3") << QByteArray(R"({"id":"a","size":1e3})") << ok << QString();
        QTest::newRow("size 1.5") << QByteArray(R"({"id":"a","size":1.5})") << k(K::notWhole) << "size";
        QTest::newRow("size string") << QByteArray(R"({"id":"a","size":"12"})") << k(K::wrongType) << "size";
        // 9223372036854775808 is one more than the largest signed 64-bit number,
        // 9223372036854775807. The lowest one, -9223372036854775808, still fits, so the two limits
        // are not symmetric.
        QTest::newRow("size 2^63") << QByteArray(R"({"id":"a","size":9223372036854775808})") << k(K::outOfRange) << "size";
        QTest::newRow("size 1e19") << QByteArray(R"({"id":"a","size":1e19})") << k(K::outOfRange) << "size";
        QTest::newRow("size -2^63") << QByteArray(R"({"id":"a","size":-9223372036854775808})") << ok << QString();
        // Whole values written with a fraction or an exponent: 2^63 itself does not fit, the double
        // just below it does.
        QTest::newRow("size 2^63 with a fraction") << QByteArray(R"({"id":"a","size":9223372036854775808.0})") << k(K::outOfRange) << "size";
        QTest::newRow("size 2^63 with an exponent") << QByteArray(R"({"id":"a","size":9.223372036854775808e18})") << k(K::outOfRange) << "size";
        // Doubles just below 2^63 lie 1024 apart, which makes 9223372036854774784 the largest that
        // fits. The largest 64-bit integer itself rounds up to 2^63 as a double, so a range check
        // against it with "less or equal" would wrongly accept 2^63.
        QTest::newRow("size 2^63 - 1024 with a fraction") << QByteArray(R"({"id":"a","size":9223372036854774784.0})") << ok << QString();
        QTest::newRow("size -2^63 with a fraction") << QByteArray(R"({"id":"a","size":-9223372036854775808.0})") << ok << QString();
        // A number is no truth value: 1 is not read as true.
        QTest::newRow("isLocal 1") << QByteArray(R"({"id":"a","isLocal":1})") << k(K::wrongType) << "isLocal";
        QTest::newRow("isLocal true") << QByteArray(R"({"id":"a","isLocal":true})") << ok << QString();
        QTest::newRow("addedAt whole") << QByteArray(R"({"id":"a","addedAt":5})") << ok << QString();
        // The list must be there but may be empty. The three rows after this one keep missing,
        // null and a null entry apart, and the last of them carries the index of the entry in its
        // path.
        QTest::newRow("empty genres") << QByteArray(R"({"id":"a","media":{"metadata":{"genres":[]}}})") << ok << QString();
        QTest::newRow("no genres") << QByteArray(R"({"id":"a","media":{"metadata":{}}})") << k(K::missingKey) << "media.metadata.genres";
        QTest::newRow("null genres") << QByteArray(R"({"id":"a","media":{"metadata":{"genres":null}}})") << k(K::nullValue) << "media.metadata.genres";
        QTest::newRow("null genre") << QByteArray(R"({"id":"a","media":{"metadata":{"genres":["x",null]}}})") << k(K::nullValue) << "media.metadata.genres[1]";
        QTest::newRow("no metadata") << QByteArray(R"({"id":"a","media":{}})") << k(K::missingKey) << "media.metadata";
        // The series reference is the one tolerant place: a shape that cannot be read gives no
        // series instead of failing the item.
        QTest::newRow("series number id") << QByteArray(R"({"id":"a","media":{"metadata":{"genres":[],"series":{"id":4}}}})") << ok << QString();
        QTest::newRow("series string") << QByteArray(R"({"id":"a","media":{"metadata":{"genres":[],"series":"x"}}})") << ok << QString();
        // Giving up on the series must leave the reader able to go on with the next field. The
        // title after it is wrong as well, and its failure has to surface under its own path and
        // not be swallowed with the series.
        QTest::newRow("series broken, later field wrong") << QByteArray(R"({"id":"a","media":{"metadata":{"series":{"id":4},"genres":[],"title":3}}})") << k(K::wrongType) << "media.metadata.title";
        QTest::newRow("chapter without title") << QByteArray(R"({"id":"s","chapters":[{"id":0,"start":0,"end":1}]})") << k(K::missingKey) << "chapters[0].title";
        QTest::newRow("chapter string id") << QByteArray(R"({"id":"s","chapters":[{"id":"0","start":0,"end":1,"title":"t"}]})") << k(K::wrongType) << "chapters[0].id";
        QTest::newRow("track without codec") << QByteArray(R"({"id":"s","audioTracks":[{"startOffset":0,"duration":1,"contentUrl":"/u","mimeType":"audio/mpeg"}]})") << ok << QString();
        QTest::newRow("track without contentUrl") << QByteArray(R"({"id":"s","audioTracks":[{"startOffset":0,"duration":1,"mimeType":"audio/mpeg"}]})") << k(K::missingKey) << "audioTracks[0].contentUrl";
        // The first episode is an empty object and decodes, which shows that an episode requires
        // no key at this stage. The failure is therefore expected at index 1.
        QTest::newRow("episode number season") << QByteArray(R"({"id":"p","media":{"metadata":{"genres":[]},"episodes":[{},{"season":2}]}})") << k(K::wrongType) << "media.episodes[1].season";
        QTest::newRow("podcast without metadata") << QByteArray(R"({"id":"a","recentEpisode":{"podcast":{"id":"p","libraryItemId":"l"}}})") << k(K::missingKey) << "recentEpisode.podcast.metadata";
        // Items nest in items through lists, and the path has to grow a step with its index at
        // each level.
        QTest::newRow("nested item three deep") << QByteArray(R"({"id":"a","series":[{"id":"s","books":[{"id":5}]}]})") << k(K::wrongType) << "series[0].books[0].id";
        QTest::newRow("unknown keys everywhere") << QByteArray(R"({"id":"a","x":{"y":[1,{"z":null}]},"media":{"q":1,"metadata":{"genres":[],"w":"v"}}})") << ok << QString();
        // A failure at the root has no key to name, so its path is empty.
        QTest::newRow("array root") << QByteArray(R"([{"id":"a"}])") << k(K::wrongType) << QString();
        QTest::newRow("null root") << QByteArray("null") << k(K::nullValue) << QString();
        QTest::newRow("string root") << QByteArray(R"("a")") << k(K::wrongType) << QString();
        // After the one root value only whitespace may follow; a second value makes the whole text
        // invalid although the first is complete.
        QTest::newRow("trailing content") << QByteArray(R"({"id":"a"} {})") << k(K::notJson) << QString();
        QTest::newRow("truncated") << QByteArray(R"({"id":"a","books":[)") << k(K::notJson) << QString();
        QTest::newRow("empty") << QByteArray() << k(K::notJson) << QString();
        // Values of keys no record reads must still be well-formed.
        QTest::newRow("bad atom in unread key") << QByteArray(R"({"id":"a","junk":tru})") << k(K::notJson) << QString();
        QTest::newRow("bad array in unread key") << QByteArray(R"({"id":"a","junk":[1,,2]})") << k(K::notJson) << QString();
        QTest::newRow("bad object in unread key") << QByteArray(R"({"id":"a","junk":{"x" 1}})") << k(K::notJson) << QString();
        QTest::newRow("bad atom in read key") << QByteArray(R"({"id":"a","isLocal":fals})") << k(K::notJson) << QString();
        // The tolerance for the series covers shapes, not syntax: a malformed atom inside it still
        // makes the whole answer notJson.
        QTest::newRow("bad atom after series") << QByteArray(R"({"id":"a","media":{"metadata":{"genres":[],"series":[{"id":"s"},nul]}}})") << k(K::notJson) << QString();
        QTest::newRow("integer beyond 64 bits") << QByteArray(R"({"id":"a","size":123456789012345678901234567890})") << k(K::outOfRange) << "size";
        // Each of the 40 rounds opens an object and an array, and the innermost object adds one
        // more, which makes 81 levels. That is above the 64 levels an answer may nest.
        QByteArray deep;
        for (int i = 0; i < 40; ++i)
            deep += R"({"id":"a","books":[)";
        deep += R"({"id":"a"})";
        for (int i = 0; i < 40; ++i)
            deep += "]}";
        QTest::newRow("too deep") << deep << k(K::tooDeep) << QString();
    }

    void strictRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QFETCH(QString, path);
        // Success is checked here directly and not through decodingFailure(), so that the message
        // of an unexpected failure can be shown.
        if (kind < 0) {
            try {
                (void)decodeRecord<AudiobookshelfItem>(json);
            } catch (const DecodingError &error) {
                QFAIL(qPrintable(error.message()));
            }
            return;
        }
        const DecodingError error = decodingFailure<AudiobookshelfItem>(json);
        QCOMPARE(int(error.kind()), kind);
        // A syntax or depth failure concerns the text and not a field, so its path is not
        // compared; the rows for these two kinds carry an empty one.
        if (kind != int(DecodingError::Kind::notJson) && kind != int(DecodingError::Kind::tooDeep))
            QCOMPARE(error.path(), path);
    }

    // An answer with room to spare after its bytes is read in place; one without is copied.
    void inputWithAndWithoutSpareCapacity()
    {
        const QByteArray source = fixture(QStringLiteral("item-expanded-book.json"));
        // The two arrays hold equal bytes and differ only in spare capacity. Calling reserve()
        // also detaches the copy from source, with which it shares its data until then.
        QByteArray roomy = source;
        roomy.reserve(source.size() + 4096);
        QByteArray tight(source.constData(), source.size());
        // Gives back unused capacity, so that the reader finds no room after the last byte.
        tight.squeeze();
        QCOMPARE(decodeRecord<AudiobookshelfItem>(roomy).media->tracks->size(), 1);
        QCOMPARE(decodeRecord<AudiobookshelfItem>(tight).media->tracks->size(), 1);
        // Bytes past the end of a tight array are never part of the answer.
        QByteArray cut = source.left(source.size() - 1);
        // Shortened by one byte and squeezed, the array no longer holds a complete answer. The
        // reader has to stop at size() and report that, whatever lies in memory behind it.
        cut.squeeze();
        QCOMPARE(decodingFailure<AudiobookshelfItem>(cut).kind(), DecodingError::Kind::notJson);
    }

    // The listing decoders make what decoding the whole answer and converting it makes, in
    // success and in failure (decoding failures before conversion failures, each with its path),
    // parsed whole or one list element at a time.
    void listingsAgreeWithWholeAnswers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        // In this test "kind" names the listing to call, not a kind of failure. The row carries
        // just the input: the expected result is worked out from the same bytes when the test
        // runs.
        const auto row = [](const char *name, const char *kind, const QByteArray &json) {
            QTest::newRow(name) << QString::fromLatin1(kind) << json;
        };
        row("items page", "audiobooks", fixture(QStringLiteral("items-page.json")));
        row("series items page", "audiobooks", fixture(QStringLiteral("series-items-page.json")));
        row("podcasts page", "podcasts", fixture(QStringLiteral("podcasts-items-page.json")));
        row("series", "series", fixture(QStringLiteral("series.json")));
        row("authors", "authors", fixture(QStringLiteral("authors.json")));
        row("recent episodes", "episodes", fixture(QStringLiteral("recent-episodes.json")));
        // A template for a valid book: "@" is replaced by a number in id and title, so the order
        // of the results can be read from the output. Cover path and media type are set, so an
        // image address is compared too.
        const QByteArray book = R"({"id":"b@","libraryId":"l","mediaType":"book","size":1,"media":{"coverPath":"c","metadata":{"genres":[],"title":"T@"}}})";
        // replace() changes the array it is called on, hence the copy; the template must keep its
        // "@" for the next use.
        const QByteArray one = QByteArray(book).replace('@', '1');
        const QByteArray two = QByteArray(book).replace('@', '2');
        // This entry decodes but cannot be converted, since a book needs a size. The next one
        // already fails in decoding, because its title is a number. Rows that mix the two show
        // which failure is reported first.
        const QByteArray sizeless = R"({"id":"s","libraryId":"l","media":{"metadata":{"genres":[],"title":"T"}}})";
        const QByteArray badType = R"({"id":"x","media":{"metadata":{"genres":[],"title":7}}})";
        // The answer's start up to the end of its list; results(...) + "}" is the whole answer.
        const auto results = [](const QByteArray &entries) { return "{\"results\":[" + entries + ']'; };
        row("second unconvertible", "audiobooks", results(one + ',' + sizeless) + '}');
        // The first entry cannot be converted and the second cannot be decoded. The second is the
        // one reported, because reading the whole answer comes before converting any of it.
        row("decoding failure after an unconvertible entry", "audiobooks", results(sizeless + ',' + badType) + '}');
        row("null entry", "audiobooks", R"({"results":[null]})");
        row("null results", "audiobooks", R"({"results":null})");
        row("no results", "audiobooks", R"({"total":0})");
        row("not an object", "audiobooks", R"([])");
        // The list is complete and fine, but the text after it is not. A reader that stops at the
        // end of its list would miss this.
        row("malformed after the list", "audiobooks", results(one) + ",\"x\":tru}");
        row("recent episode without podcast", "episodes", R"({"episodes":[{"id":"e","title":"E","libraryItemId":"l"}]})");
        // Where a list read one element at a time is cut.
        row("empty list", "audiobooks", R"({"results":[ ]})");
        row("whitespace around elements", "audiobooks", "{\"results\":[\n " + one + " ,\r\n\t" + two + "\n]}");
        // Between two commas, and in the similar rows below, there must be a value. Cutting at
        // commas alone would give an empty piece, which must be refused and not skipped.
        row("empty element", "audiobooks", results(one + ",," + two) + '}');
        row("trailing comma", "audiobooks", results(one + ',') + '}');
        row("leading comma", "audiobooks", results(',' + one) + '}');
        row("only a comma", "audiobooks", R"({"results":[,]})");
        // JSON knows four whitespace characters: space, tab, line feed and carriage return. A
        // general "is space" test would also let the form feed through.
        row("form feed is no whitespace", "audiobooks", "{\"results\":[\f]}");
        row("two values in one element", "audiobooks", results(one + ' ' + two) + '}');
        row("list closed by a brace", "audiobooks", "{\"results\":[" + one + "}}");
        row("list never closed", "audiobooks", "{\"results\":[" + one + ',' + two);
        row("malformed before the list", "audiobooks", "{\"x\":[nul],\"results\":[" + one + "]}");
        row("malformed in a list not read", "audiobooks", "{\"results\":[" + one + "],\"genres\":[\"a\",tru]}");
        // The wrong title comes first in the text, yet the answer as a whole is not JSON, and that
        // outranks it. A reader going element by element may not report the first failure it meets
        // before the rest has been checked.
        row("decoding failure before a malformed element", "audiobooks", results(badType + ',' + one + ",{\"id\":}") + '}');
        row("decoding failure before a malformed list not read", "audiobooks", results(badType) + ",\"tags\":[1 2]}");
        // The texts hold escaped quotes and backslashes next to brackets and commas, as a value,
        // as an id and as a genre. None of them may open, close or split a list.
        row("brackets, commas and quotes in texts", "audiobooks",
            "{\"note\":\"],[\\\"{\",\"results\":[{\"id\":\"a\\\"],[{\",\"libraryId\":\"l\\\\\",\"size\":1,\"media\":{\"metadata\":{\"genres\":[\"}\\\\\\\"]\",\",\"],\"title\":\"\\\\\\\\\"}}}]}");
        row("escaped key", "audiobooks", "{\"resul\\u0074s\":[" + one + "]}");
        // A key given twice is still well-formed JSON. Both ways of reading have to settle on the
        // same list, whichever one that is.
        row("the list twice", "audiobooks", "{\"results\":[" + one + "],\"results\":[" + two + "]}");
        row("nested lists", "audiobooks", results(R"({"id":"n","libraryId":"l","size":1,"x":[[1,[2,{"y":[3,4]}]],[]],"media":{"metadata":{"genres":["a","b"],"title":"N"}}},)" + one) + '}');
        row("root object closed early", "audiobooks", "{\"results\":[" + one + "]}}");
        row("second root", "audiobooks", results(one) + "}" + results(two) + '}');
        row("number beyond 64 bits in an element", "audiobooks", results(one + R"(,{"id":"x","size":123456789012345678901234567890})") + '}');
        row("number beyond doubles in an element", "audiobooks", results(one + R"(,{"id":"x","size":1e400})") + '}');
        // 0xC3 starts a two-byte UTF-8 sequence and "(" cannot continue it. In the next row the
        // byte after it is the comma a list would be cut at, so the damage lies right on the
        // border.
        row("broken UTF-8 in an element", "audiobooks", results(one + ",{\"id\":\"\xC3(\"}") + '}');
        row("broken UTF-8 before a comma", "audiobooks", results("1\xC3," + one) + '}');
        row("backslash outside texts", "audiobooks", results(one + "\\," + two) + '}');
        // The quote is never closed, so the brackets after it belong to the text and neither the
        // list nor the root object ends.
        row("unclosed text", "audiobooks", results(one + ",\"a") + '}');
        // Long lists are read in runs of elements on several threads: failures in different runs
        // must come out as they do in one pass, the first in document order.
        const auto many = [&](int count, const QList<std::pair<int, QByteArray>> &replaced) {
            QByteArrayList entries;
            for (int i = 0; i < count; ++i)
                entries.append(QByteArray(book).replace('@', QByteArray::number(i)));
            for (const auto &[at, entry] : replaced)
                entries[at] = entry;
            return results(entries.join(',')) + '}';
        };
        row("long list", "audiobooks", many(3000, {}));
        // The later index is given first, but the order of replacing has no effect on the text.
        // The failure that must come out is the one at 1400, even if the run holding 2900 finishes
        // earlier.
        row("long list, unconvertible entries in two runs", "audiobooks", many(3000, {{2900, sizeless}, {1400, sizeless}}));
        // The unconvertible entry at 10 and the undecodable one at 2990 lie far apart. The second
        // must still win, so no run may settle the result from its own elements alone.
        row("long list, a decoding failure after an unconvertible entry", "audiobooks", many(3000, {{10, sizeless}, {2990, badType}}));
        row("long list, decoding failures in two runs", "audiobooks", many(3000, {{2500, badType}, {1200, R"({"id":"y","size":"1"})"}}));
        row("long list, malformed in a later run", "audiobooks", many(3000, {{5, badType}, {2999, "{\"id\":}"}}));
        row("long list, a null entry", "audiobooks", many(3000, {{1700, "null"}}));
        // Gives depth lists inside each other, for example "[[[]]]" for 3.
        const auto nested = [](int depth) {
            return QByteArray(depth, '[') + QByteArray(depth, ']');
        };
        // The answer may nest 64 levels, an element of a list at its root 62.
        row("element at the deepest nesting", "audiobooks", results(one) + ",\"deep\":[" + nested(62) + "]}");
        row("element nested too deeply", "audiobooks", results(one) + ",\"deep\":[" + nested(63) + "]}");
        row("too deep before a malformed element", "audiobooks", results(nested(63) + ",tru") + '}');
        // The same count with an object in place of the list: root, "deep", then 62 lists make 64.
        // This nesting is outside a root list, so it is measured along another way through the
        // reader and has to meet the same limit.
        row("envelope at the deepest nesting", "audiobooks", results(one) + ",\"deep\":{\"a\":" + nested(62) + "}}");
        row("envelope nested too deeply", "audiobooks", results(one) + ",\"deep\":{\"a\":" + nested(63) + "}}");
        row("search hits", "search", fixture(QStringLiteral("search.json")));
        row("search series", "search", fixture(QStringLiteral("search-series.json")));
        // The book list is complete before the podcast list fails. The caller must get the failure
        // and not the books found so far.
        row("search, a bad hit after a good list", "search",
            "{\"book\":[{\"libraryItem\":" + one + "}],\"podcast\":[{\"libraryItem\":" + badType + "}]}");
        row("search, books twice", "search",
            "{\"book\":[{\"libraryItem\":" + one + "}],\"series\":[],\"book\":[{\"libraryItem\":" + two + "}]}");
    }

    void listingsAgreeWithWholeAnswers()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        // Each listing, parsed whole (as answers of this size are) and one element at a time.
        const auto listing = [&](qsizetype splitFrom) {
            if (kind == QLatin1String("audiobooks"))
                return outcome([&] { return decodeAudiobookList(json, ctx, splitFrom); });
            if (kind == QLatin1String("podcasts"))
                return outcome([&] { return decodePodcastList(json, ctx, splitFrom); });
            if (kind == QLatin1String("series"))
                return outcome([&] { return decodeSeriesList(json, ctx, splitFrom); });
            if (kind == QLatin1String("authors"))
                return outcome([&] { return decodeAuthorList(json, ctx, splitFrom); });
            if (kind == QLatin1String("episodes"))
                return outcome([&] { return decodeRecentEpisodeList(json, ctx, splitFrom); });
            // A search gives four lists from one call, so the call is made once, outside
            // outcome(), and needs a catch of its own. The lists are then joined in a fixed order.
            QStringList hits;
            try {
                const SearchHits found = decodeSearchHits(json, ctx, splitFrom);
                hits = outcome([&] { return found.audiobooks; }) + outcome([&] { return found.podcasts; })
                    + outcome([&] { return found.authors; }) + outcome([&] { return found.series; });
            } catch (const DecodingError &error) {
                hits = {QStringLiteral("failed: ") + error.message()};
            }
            return hits;
        };
        QStringList whole;
        // The reference result: decode the entire envelope first, then convert its list.
        // convertAllAt() is given the name of the list so that its paths read "results[0].size",
        // as those of the listing decoders do.
        if (kind == QLatin1String("audiobooks")) {
            whole = outcome([&] { return convertAllAt<AudiobookPtr>(QStringLiteral("results"), decodeRecord<ResultResponse>(json).results,
                                                                    [](const auto &e) { return audiobookFromAudiobookshelfItem(e, ctx); }); });
        } else if (kind == QLatin1String("podcasts")) {
            whole = outcome([&] { return convertAllAt<PodcastPtr>(QStringLiteral("results"), decodeRecord<ResultResponse>(json).results,
                                                                  [](const auto &e) { return podcastFromAudiobookshelfItem(e, ctx); }); });
        } else if (kind == QLatin1String("series")) {
            whole = outcome([&] { return convertAllAt<SeriesPtr>(QStringLiteral("results"), decodeRecord<ResultResponse>(json).results,
                                                                 [](const auto &e) { return seriesFromAudiobookshelfItem(e, ctx); }); });
        } else if (kind == QLatin1String("authors")) {
            whole = outcome([&] { return convertAllAt<AuthorPtr>(QStringLiteral("authors"), decodeRecord<AuthorsResponse>(json).authors,
                                                                 [](const auto &e) { return authorFromAudiobookshelfItem(e, ctx); }); });
        } else if (kind == QLatin1String("episodes")) {
            whole = outcome([&] { return convertAllAt<EpisodePtr>(QStringLiteral("episodes"), decodeRecord<EpisodesResponse>(json).episodes,
                                                                  [](const auto &e) { return episodeFromRecentEpisode(e, ctx); }); });
        } else {
            // Search hits: the fuzzer holds them to the whole answer; here both ways agree.
            whole = listing(splitAnswerBytes);
        }
        QCOMPARE(listing(splitAnswerBytes), whole);
        QCOMPARE(listing(0), whole);
        // Two empty results agree without proving much. They are accepted only where the text
        // really opens a "results" list, as in the row with the empty one.
        QVERIFY(!whole.isEmpty() || json.contains("\"results\":["));

        // Cut at its lists, an answer is well-formed exactly when it parses whole.
        bool wellFormed = true;
        try {
            // The object is built only to see whether its constructor throws; nothing is read from
            // it.
            const Strict::Document document(json);
        } catch (const DecodingError &) {
            wellFormed = false;
        }
        // cut() gets bytes with 64 free bytes behind them, the same room that the padding test
        // further down demands of readPadded().
        QByteArray roomy = json;
        roomy.reserve(json.size() + 64);
        try {
            // An empty optional means the answer was not cut, and then there is nothing to compare
            // in this step.
            if (std::optional<Strict::SplitAnswer> split = Strict::SplitAnswer::cut(roomy)) {
                // Must run before the verdict: cut() alone does not settle whether the answer is
                // well-formed, and the check of what has not been read may still throw Malformed.
                split->checkUnread();
                QVERIFY(wellFormed);
            }
        } catch (const Strict::SplitAnswer::Malformed &) {
            QVERIFY(!wellFormed);
        }
    }

    // Every scanner finds the elements where they are, wherever they fall in the blocks it reads:
    // texts holding brackets, commas and quotes, and runs of backslashes of every length.
    void listsAreCutAtTheirElements()
    {
        // Each entry is one valid JSON value, picked for what could mislead a search for brackets,
        // quotes and commas. The last one mixes an escape with UTF-8 characters of two, three and
        // four bytes.
        QList<QByteArray> elements = {
            R"({"id":"a","x":[1,{"y":[2,3]}],"z":{}})", R"("[{,}]")", "{\"k,\\\"\":[\"],\\\"[\"]}", "[]", "{}",
            "[[],[[]],{}]", "123", "-1.5e3", "true", "null", "\"\\u00e9 \xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80\"",
        };
        // The run always has an even length, so its backslashes escape each other. A quote right
        // after it closes the text; with one more backslash, as in the second element, the quote
        // belongs to the text and the next one closes it. The runs go up to 72 characters, so they
        // also stretch across block borders.
        for (int pairs = 0; pairs <= 36; ++pairs) {
            const QByteArray run = QByteArray(2 * pairs, '\\');
            elements.append('"' + run + '"');
            elements.append("{\"" + run + "\\\"\":\"" + run + "\\\"\"}");
        }
        const QList<QByteArray> separators = {",", ", ", ",\n\t", " ,\r\n"};
        // Each leading space moves all that follows by one byte, so over the 128 rounds every
        // quote, bracket and comma stands at every offset within a block of up to 128 bytes.
        for (int shift = 0; shift < 128; ++shift) {
            // The first text already holds a bracket, a comma and an escaped quote, so a scanner
            // that mistakes text for structure is wrong before the list begins.
            QByteArray json = QByteArray(shift, ' ') + "{\"a\":\"[x,\\\"]\",\"results\":[";
            // Pairs of begin and end offsets into json, with the end just past the element.
            QList<std::pair<qsizetype, qsizetype>> expected;
            qsizetype begin = json.size();
            for (qsizetype i = 0; i < elements.size(); ++i) {
                json += elements[i];
                expected.append({begin, json.size()});
                if (i + 1 < elements.size()) {
                    // Adding shift to the index changes which separator follows an element from
                    // round to round, so the elements meet all the separators.
                    const QByteArray &separator = separators[(i + shift) % separators.size()];
                    // The whitespace before a comma is part of the element before it; after, of the next one.
                    expected.last().second += separator.indexOf(',');
                    json += separator;
                    // For " ,\r\n" the comma is at 1: the element before it grows by one space,
                    // and the next one begins at size - 4 + 1 + 1, two bytes before the end, so it
                    // takes the line break with it.
                    begin = json.size() - separator.size() + separator.indexOf(',') + 1;
                }
            }
            json += R"(],"b":[1,[2]],"c":{"d":[3]}})";
            // The elements of "b" follow those of "results".
            const qsizetype b = json.indexOf(R"("b":[)") + 5;
            expected.append({b, b + 1});
            expected.append({b + 2, b + 5});
            json.reserve(json.size() + 64);
            // The same text goes through each scanner this machine offers, and all have to answer
            // the same ranges, since which of them is used must not change a result.
            for (const Strict::SplitAnswer::Scanner scanner : Strict::SplitAnswer::scanners()) {
                const std::optional<Strict::SplitAnswer> split = Strict::SplitAnswer::cut(json, scanner);
                QVERIFY(split);
                QCOMPARE(split->elementRanges(), expected);
            }
        }
        // A list without elements must give zero objects, not one empty piece that then fails to
        // decode.
        QCOMPARE(decodeAudiobookList(R"({"results":[]})", ctx, 0).size(), 0);
    }

    void listingFailuresNameTheEntry()
    {
        const QByteArray sizeless = R"({"id":"s","libraryId":"l","media":{"metadata":{"genres":[],"title":"T"}}})";
        const QByteArray badType = R"({"id":"x","media":{"metadata":{"genres":[],"title":7}}})";
        // Answers the message of the failure, or an empty text if the list converts.
        const auto failure = [](const QByteArray &json) {
            try {
                (void)decodeAudiobookList(json, ctx);
            } catch (const DecodingError &error) {
                return error.message();
            }
            return QString();
        };
        QCOMPARE(failure("{\"results\":[" + sizeless + "]}"), QStringLiteral("results[0].size: required for conversion but absent"));
        // A decoding failure further on comes before an entry that could not be converted.
        QCOMPARE(failure("{\"results\":[" + sizeless + ',' + badType + "]}"),
                 QStringLiteral("results[1].media.metadata.title: value of the wrong JSON type"));

        // Search hits: the failing hit's list, index and libraryItem.
        try {
            (void)decodeSearchHits(R"({"book":[{"libraryItem":{"id":"b","libraryId":"l","media":{"metadata":{"genres":[],"title":"t"}}}}]})", ctx);
            QFAIL("converted a book without size");
        } catch (const DecodingError &error) {
            QCOMPARE(error.message(), QStringLiteral("book[0].libraryItem.size: required for conversion but absent"));
        }
        const SearchHits hits = decodeSearchHits(fixture(QStringLiteral("search-series.json")), ctx);
        QCOMPARE(hits.series.size(), 1);
        QCOMPARE(hits.series.first()->id(), QStringLiteral("300bb113-4f9e-45c9-8c69-1d374b808b7a"));
        // Null in place of a hit list means no hits, the same as a missing list.
        QVERIFY(decodeSearchHits(R"({"book":null})", ctx).audiobooks.isEmpty());
    }

    // Whole numbers beyond 64 bits are JSON: an integer field fails as out of range with its path,
    // a floating one reads the nearest double, and digits inside a text stay a text.
    void numbersBeyond64Bits()
    {
        using K = DecodingError::Kind;
        const auto failure = [](const QByteArray &json) { return decodingFailure<AudiobookshelfItem>(json); };
        // One below the lowest signed 64-bit number. It must be refused as out of range and
        // neither wrap round to a positive value nor be taken for broken JSON.
        QCOMPARE(failure(R"({"id":"a","size":-9223372036854775809})").kind(), K::outOfRange);
        QCOMPARE(failure(R"({"id":"a","size":-9223372036854775809})").path(), QStringLiteral("size"));
        // 18446744073709551616 is 2^64, one more than even an unsigned 64-bit number can hold. The
        // path must survive the special handling of such numbers, index included.
        QCOMPARE(failure(R"({"id":"a","books":[{"id":"b","size":18446744073709551616}]})").path(), QStringLiteral("books[0].size"));
        // The same thirty digits stand once inside quotes and once as a number. The first must
        // come through unchanged as the id, the second as a double.
        const auto item = decodeRecord<AudiobookshelfItem>(
            R"({"id":"123456789012345678901234567890","addedAt":123456789012345678901234567890,"size":1})");
        QCOMPARE(item.id, QStringLiteral("123456789012345678901234567890"));
        QCOMPARE(*item.addedAt, 1.2345678901234568e29);
        // An escaped quote does not end a text: the digits after it stay part of it.
        const auto escaped = decodeRecord<AudiobookshelfItem>(
            "{\"id\":\"a\\\" 123456789012345678901234567890\",\"addedAt\":123456789012345678901234567890,\"size\":1}");
        QCOMPARE(escaped.id, QStringLiteral("a\" 123456789012345678901234567890"));
        QCOMPARE(*escaped.addedAt, 1.2345678901234568e29);
        // Not numbers at all: still not JSON.
        QCOMPARE(failure(R"({"id":"a","size":0123456789012345678901})").kind(), K::notJson);
        // Unlike an overlong whole number, which still has a nearest double, 1e400 is beyond the
        // range of doubles and is refused as notJson.
        QCOMPARE(failure(R"({"id":"a","size":1e400})").kind(), K::notJson);
    }

    // Bytes with room after them are parsed where they stand; room before them does not count.
    void paddingRoom()
    {
        QBuffer device;
        device.setData(fixture(QStringLiteral("item-expanded-book.json")));
        QVERIFY(device.open(QIODevice::ReadOnly));
        QByteArray read = readPadded(device);
        // The room is capacity only: size() and the content must be those of the file, or the
        // extra bytes would be read as trailing content.
        QCOMPARE(read, fixture(QStringLiteral("item-expanded-book.json")));
        QVERIFY(read.capacity() - read.size() >= 64);
        QCOMPARE(decodeRecord<AudiobookshelfItem>(read).media->tracks->size(), 1);

        // Room only before the bytes: a copy is parsed (under the sanitizers, reading past the end
        // would be found).
        QByteArray shifted = QByteArray(4096, ' ') + fixture(QStringLiteral("item-expanded-book.json"));
        // The order matters: squeeze() first trims the end while the 4096 spaces are still in
        // place, and remove() then frees room in front of the bytes. Squeezing last could give
        // that room back, and the case would be lost.
        shifted.squeeze();
        shifted.remove(0, 4096);
        QCOMPARE(decodeRecord<AudiobookshelfItem>(shifted).media->tracks->size(), 1);
    }

    // Covers made from an answer are built when first asked for, and equal those built at once.
    void deferredImages()
    {
        const auto item = decodeRecord<AudiobookshelfItem>(fixture(QStringLiteral("item-expanded-book.json")));
        const AudiobookPtr book = audiobookFromAudiobookshelfItem(item, ctx);
        // A second book from the same item, whose image nobody has asked for yet. The first one
        // builds its image in the next comparison, so it could not show what happens when several
        // threads ask first.
        const AudiobookPtr again = audiobookFromAudiobookshelfItem(item, ctx);
        QCOMPARE(book->image(), coverImage(item, ctx));
        // The same address twice means the image is built once and stays where it is, so a
        // reference taken by a caller is not invalidated by a later call.
        QCOMPARE(&book->image(), &book->image());
        // From several threads at once: one address, the same for all.
        QList<QUrl> seen(8);
        QThreadPool pool;
        for (int i = 0; i < seen.size(); ++i)
            pool.start([&seen, &again, i] { seen[i] = again->image()->url; });
        // The slots may be read only after this; before it, a task might still be writing.
        pool.waitForDone();
        for (const QUrl &url : seen)
            QCOMPARE(url, coverImage(item, ctx)->url);
        // A context without a server address cannot form an image address, so the book has no
        // image even though its item has a cover.
        QVERIFY(!audiobookFromAudiobookshelfItem(item, ImageContext{})->image());
    }

    void tolerantSeriesReference()
    {
        // Places raw JSON in the series field, so null, lists and broken objects can be tried
        // alike. The series is returned by value because the item it comes from is a temporary.
        auto seriesOf = [](const char *series) {
            return decodeRecord<AudiobookshelfItem>(
                       QByteArray(R"({"id":"a","media":{"metadata":{"genres":[],"series":)") + series + "}}}")
                .media->metadata.series;
        };
        const auto object = seriesOf(R"({"id":"s","name":"Tales","sequence":"2"})");
        QVERIFY(object);
        QCOMPARE(object->id, QStringLiteral("s"));
        QCOMPARE(object->name, QStringLiteral("Tales"));
        // The item detail and search send an array: the first entry is the book's series.
        const auto array = seriesOf(R"([{"id":"s1","name":"One"},{"id":"s2","name":"Two"}])");
        QVERIFY(array);
        QCOMPARE(array->id, QStringLiteral("s1"));
        // An empty list, null and entries with an unusable id all mean "no series" and none of
        // them throws. In a list, only the first entry is looked at for the reference, so the
        // broken one here is not replaced by another.
        QVERIFY(!seriesOf("[]"));
        QVERIFY(!seriesOf("null"));
        QVERIFY(!seriesOf(R"({"id":4,"name":"x"})"));
        QVERIFY(!seriesOf(R"([{"id":4}])"));
    }

    void envelopes()
    {
        using K = DecodingError::Kind;
        // The home answer has an array at its root, without an object around it; an object with a
        // "rows" key is therefore of the wrong type.
        QCOMPARE(decodingFailure<HomeRowsResponse>(R"({"rows":[]})").kind(), K::wrongType);
        QVERIFY(decodeRecord<HomeRowsResponse>(R"([{"id":"r","label":"L","type":"series","entities":[]}])").size() == 1);
        QCOMPARE(decodingFailure<LibrariesResponse>(R"({"libraries":[{"id":"a","name":"n","mediaType":"book","displayOrder":1.5}]})").path(),
                 QStringLiteral("libraries[0].displayOrder"));
        // 2.0 is whole and reads as 2, while 1.5 in the case before it fails with the path of the
        // library. The media type is taken as text, so the unknown "x" decodes too.
        QCOMPARE(decodeRecord<LibrariesResponse>(R"({"libraries":[{"id":"a","name":"n","mediaType":"x","displayOrder":2.0}]})").libraries[0].displayOrder, 2);
        QCOMPARE(decodeRecord<PingResponse>(R"({"success":false})").success, false);
        QCOMPARE(decodingFailure<PingResponse>(R"({"success":"true"})").kind(), K::wrongType);
        QVERIFY(!decodeRecord<SearchResponse>(R"({"book":[],"series":null})").series);
        // One bad hit fails the whole answer.
        QCOMPARE(decodingFailure<SearchResponse>(R"({"book":[{"libraryItem":{"id":"a"}},{"libraryItem":{"id":1}}]})").path(),
                 QStringLiteral("book[1].libraryItem.id"));
        // The progress list is required even though it may be empty, as the next check shows: a
        // missing list is not taken to mean that there is no progress.
        QCOMPARE(decodingFailure<AuthorizationResponse>(R"({"user":{"id":"u","token":"t","username":"n"}})").path(),
                 QStringLiteral("user.mediaProgress"));
        QVERIFY(decodeRecord<AuthorizationResponse>(R"({"user":{"id":"u","token":"t","username":"n","mediaProgress":[]}})").user.mediaProgress.isEmpty());
    }

    void mediaProgress()
    {
        // A fragment without braces that ends in a comma, so each case below adds its own last
        // fields and closes the object.
        const QByteArray base = R"("id":"p","libraryItemId":"i","duration":60,"progress":0.5,"currentTime":30,)";
        // A null episode id reads as absent, so this progress belongs to the item as a whole.
        const auto progress = decodeRecord<MediaProgress>("{" + base + R"("hideFromContinueListening":false,"lastUpdate":1500,"startedAt":1000,"episodeId":null})");
        QVERIFY(!progress.episodeId);
        QCOMPARE(progress.duration, 60.0);
        QCOMPARE(progress.lastUpdate, 1500);
        QCOMPARE(decodingFailure<MediaProgress>("{" + base + R"("lastUpdate":1500,"startedAt":1000})").path(),
                 QStringLiteral("hideFromContinueListening"));
        QCOMPARE(decodingFailure<MediaProgress>("{" + base + R"("hideFromContinueListening":false,"lastUpdate":1500,"startedAt":1.5})").kind(),
                 DecodingError::Kind::notWhole);
        const auto authorize = decodeRecord<AuthorizationResponse>(fixture(QStringLiteral("authorize.json")));
        QCOMPARE(authorize.user.mediaProgress.size(), 7);
    }

    void errorTextsHoldNoValues()
    {
        const QByteArray secret = "SECRET-VALUE-4711";
        // "@" stands for the secret in each answer.
        QList<QByteArray> answers = {
            R"({"user":{"id":"u","token":"@","username":"@","mediaProgress":[{"id":"@"}]}})",
            R"({"id":"@","size":"@"})",
            R"({"id":"@","media":{"metadata":{"genres":["@",7]}}})",
            R"({"@":1,"id":4})",
            R"({"id":"@"} @)",
        };
        for (QByteArray &answer : answers)
            answer.replace('@', secret);
        // Each answer is decoded as two unrelated records, so it fails at different fields. what()
        // is checked beside message(), because code that catches a standard exception prints that
        // one.
        for (const QByteArray &answer : answers) {
            for (const QString &text : {decodingFailure<AuthorizationResponse>(answer).message(),
                                        decodingFailure<AudiobookshelfItem>(answer).message(),
                                        QString::fromUtf8(decodingFailure<AudiobookshelfItem>(answer).what())}) {
                QVERIFY2(!text.contains(QLatin1String(secret)), qPrintable(text));
                QVERIFY(!text.isEmpty());
            }
        }
        // A conversion failure names the field, not the record's values.
        const auto book = decodeRecord<AudiobookshelfItem>(
            QByteArray(R"({"id":"@","libraryId":"l","media":{"metadata":{"genres":[],"title":"t"}}})").replace('@', secret));
        // The marker is now also the token of the context, so a conversion that put its address or
        // token in the message would be caught by the exact comparison below.
        try {
            (void)audiobookFromAudiobookshelfItem(book, ImageContext{QUrl(QStringLiteral("https://h")), QString::fromLatin1(secret)});
            QFAIL("converted without size");
        } catch (const DecodingError &error) {
            QCOMPARE(error.message(), QStringLiteral("size: required for conversion but absent"));
        }
    }

    void audiobookConversion()
    {
        const auto item = decodeRecord<AudiobookshelfItem>(fixture(QStringLiteral("item-expanded-book.json")));
        const AudiobookPtr book = audiobookFromAudiobookshelfItem(item, ctx);
        QCOMPARE(book->id(), QStringLiteral("5d72aca2-9b33-4951-95c6-de8b57781a5f"));
        QCOMPARE(book->libraryId(), QStringLiteral("da3a4b76-842c-45a2-ab8a-1473505c47bd"));
        QCOMPARE(book->name(), QStringLiteral("The First Engine"));
        QCOMPARE(book->author(), QStringLiteral("Ada Lovelace"));
        // The year is kept as the text the server sent and is not turned into a date.
        QCOMPARE(book->released(), QStringLiteral("2021"));
        QCOMPARE(book->size(), 182047);
        QVERIFY(!book->narrator()); // "" reads as none
        QCOMPARE(book->series().id, QStringLiteral("300bb113-4f9e-45c9-8c69-1d374b808b7a"));
        QCOMPARE(book->series().name, QStringLiteral("Engine Tales"));
        // This text is separate from the plain series name above: it carries the number within the
        // series as well. In the conversion rules below, a blank seriesName leaves it absent.
        QCOMPARE(book->series().audiobookSeriesName, QStringLiteral("Engine Tales #1"));
        QCOMPARE(utc(book->addedAt()), QStringLiteral("2026-12-26T01:12:05.170Z"));
        QVERIFY(book->image());
        QCOMPARE(book->image()->type, Item::Image::ImageType::audiobookshelf);
        // The whole address is compared: the server's "/sub" comes first, then the item's id, and
        // nothing of the token.
        QCOMPARE(book->image()->url.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://abs.example.org/sub/api/items/5d72aca2-9b33-4951-95c6-de8b57781a5f/cover?width=1000"));
        const auto tracks = convertAll<PlayableItem::AudioTrack>(*item.media->tracks, audioTrackFromAudiobookshelfAudioTrack);
        QCOMPARE(tracks.size(), 1);
        QCOMPARE(tracks[0].fileExtension, QStringLiteral(".m4b"));
        QCOMPARE(tracks[0].contentUrl, QStringLiteral("/api/items/5d72aca2-9b33-4951-95c6-de8b57781a5f/file/10969729"));
        const auto chapters = convertAll<PlayableItem::Chapter>(*item.media->chapters, chapterFromAudiobookshelfChapter);
        QCOMPARE(chapters.size(), 3);
        QCOMPARE(chapters[1].title, QStringLiteral("Punched Cards"));

        const auto noCover = decodeRecord<AudiobookshelfItem>(fixture(QStringLiteral("item-expanded-book-no-series-no-cover.json")));
        const AudiobookPtr plain = audiobookFromAudiobookshelfItem(noCover, ctx);
        QVERIFY(!plain->image());
        // series() can always be called; a book without a series is recognised by its absent
        // fields.
        QVERIFY(!plain->series().id);
        QVERIFY(!plain->series().audiobookSeriesName);
    }

    void conversionRules()
    {
        // One book with the odd values together: blank author and series name, a description with
        // whitespace around it, a media type in the wrong case, and no duration or abridged flag,
        // so that their defaults show.
        const QByteArray book = R"({"id":"b/1","libraryId":"l","mediaType":"Book","size":1,"addedAt":1000000,
            "media":{"coverPath":"/c","metadata":{"genres":["g"],"title":"T","authorName":"  ",
            "description":"\n text \n","seriesName":"   ","explicit":true}}})";
        const AudiobookPtr b = audiobookFromAudiobookshelfItem(decodeRecord<AudiobookshelfItem>(book), ctx);
        QVERIFY(!b->author());
        QCOMPARE(b->description(), QStringLiteral("text"));
        QVERIFY(!b->series().audiobookSeriesName);
        QVERIFY(!b->image()); // "Book" is not "book"
        QVERIFY(b->isExplicit());
        QVERIFY(!b->abridged());
        QCOMPARE(b->duration(), 0.0);
        // The server counts in milliseconds: 1000000 ms are 1000 s, or 16 minutes and 40 seconds
        // after the start of 1970.
        QCOMPARE(utc(b->addedAt()), QStringLiteral("1970-01-01T00:16:40.000Z"));

        // Answers the path of the failure, or an empty text if the book converts. Each text below
        // lacks exactly one field, since only one failure is reported.
        auto missingField = [](const QByteArray &json) -> QString {
            try {
                (void)audiobookFromAudiobookshelfItem(decodeRecord<AudiobookshelfItem>(json), ctx);
            } catch (const DecodingError &error) {
                return error.path();
            }
            return QString();
        };
        QCOMPARE(missingField(R"({"id":"b","libraryId":"l","media":{"metadata":{"genres":[],"title":"t"}}})"), QStringLiteral("size"));
        QCOMPARE(missingField(R"({"id":"b","size":1,"media":{"metadata":{"genres":[],"title":"t"}}})"), QStringLiteral("libraryId"));
        QCOMPARE(missingField(R"({"id":"b","size":1,"libraryId":"l","media":{"metadata":{"genres":[]}}})"), QStringLiteral("media.metadata.title"));

        // An id is one path segment and a server path is kept; the address never holds the token
        // (the fetch sends it in the header), held or not.
        const auto cover = coverImage(decodeRecord<AudiobookshelfItem>(R"({"id":"a/b c","mediaType":"podcast","media":{"coverPath":"x","metadata":{"genres":[]}}})"),
                                      ImageContext{QUrl(QStringLiteral("http://h:13378/abs/")), std::nullopt});
        QVERIFY(cover);
        QCOMPARE(cover->url.toString(QUrl::FullyEncoded), QStringLiteral("http://h:13378/abs/api/items/a%2Fb%20c/cover?width=1000"));
        QVERIFY(!coverImage(decodeRecord<AudiobookshelfItem>(R"({"id":"a","mediaType":"book","media":{"coverPath":"x","metadata":{"genres":[]}}})"),
                            ImageContext{std::nullopt, QStringLiteral("t")}));

        // The author's only name serves as name and author. Unlike a book's, the description keeps
        // its outer spaces. Missing genres read as empty and a missing addedAt as the start of
        // 1970.
        const auto author = authorFromAudiobookshelfItem(decodeRecord<AudiobookshelfItem>(R"({"id":"au","libraryId":"l","name":"Ada","imagePath":"/i","description":" d "})"), ctx);
        QCOMPARE(author->author(), QStringLiteral("Ada"));
        QCOMPARE(author->description(), QStringLiteral(" d "));
        QCOMPARE(author->image()->url.toString(QUrl::FullyEncoded), QStringLiteral("https://abs.example.org/sub/api/authors/au/image?width=1000"));
        QVERIFY(author->genres().isEmpty());
        QCOMPARE(utc(author->addedAt()), QStringLiteral("1970-01-01T00:00:00.000Z"));
    }

    void podcastsAndEpisodes()
    {
        const auto item = decodeRecord<AudiobookshelfItem>(fixture(QStringLiteral("item-expanded-podcast.json")));
        const PodcastPtr podcast = podcastFromAudiobookshelfItem(item, ctx);
        QCOMPARE(podcast->name(), QStringLiteral("Feed Cast"));
        QCOMPARE(podcast->author(), QStringLiteral("Loopback Studio"));
        QCOMPARE(podcast->episodeCount(), 2);
        QCOMPARE(podcast->type(), Podcast::PodcastType::episodic);
        // The item is passed along with the episode because the episode record alone does not hold
        // what the checks on podcast name, author, time and image expect.
        const EpisodePtr episode = episodeFromPodcastEpisode(item.media->episodes->at(0), item, ctx);
        QCOMPARE(episode->id(), QStringLiteral("f2330f04-7ba5-41d9-8e0b-dc1f59d6e298"));
        QCOMPARE(episode->name(), QStringLiteral("Feed Cast 1: Hello Feed"));
        // A publish time is kept as the text of a floating-point number in milliseconds, hence the
        // ".0" on a whole value.
        QCOMPARE(episode->released(), QStringLiteral("1719828000000.0"));
        QCOMPARE(episode->size(), 45916);
        QCOMPARE(episode->duration(), 5.642449);
        QCOMPARE(episode->index(), 0);
        QCOMPARE(episode->podcastId(), item.id);
        QCOMPARE(episode->podcastName(), QStringLiteral("Feed Cast"));
        QCOMPARE(episode->author(), QStringLiteral("Loopback Studio"));
        QCOMPARE(episode->addedAt(), podcast->addedAt());
        QCOMPARE(episode->image(), podcast->image());

        // Lists give the episode count as media.numEpisodes.
        const auto page = decodeRecord<ResultResponse>(fixture(QStringLiteral("podcasts-items-page.json")));
        // Entries of a page do not need the episodes themselves for the count. With neither a
        // number nor a list, as in the last check of this test, it is 0.
        QCOMPARE(podcastFromAudiobookshelfItem(page.results.at(0), ctx)->episodeCount(), 2);

        // Takes raw JSON with its quotes, so that null can be passed as well as a text.
        const auto typed = [](const char *type) {
            return podcastFromAudiobookshelfItem(decodeRecord<AudiobookshelfItem>(
                QByteArray(R"({"id":"p","libraryId":"l","media":{"metadata":{"genres":[],"title":"t","type":)") + type + "}}}"), ctx);
        };
        // The type is matched exactly, including case: "serial" is known, "Serial" gives no type
        // and does not fail.
        QCOMPARE(typed(R"("serial")")->type(), Podcast::PodcastType::serial);
        QVERIFY(!typed(R"("Serial")")->type());
        QCOMPARE(typed("null")->episodeCount(), 0);
    }

    void recentEpisodes()
    {
        const auto answer = decodeRecord<EpisodesResponse>(fixture(QStringLiteral("recent-episodes.json")));
        // Taken before the conversion, because the episode's addedAt is expected to be no earlier
        // than the moment of the call. Taking it afterwards would make the check further down
        // fail.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const EpisodePtr episode = episodeFromRecentEpisode(answer.episodes.at(0), ctx);
        QCOMPARE(episode->id(), QStringLiteral("000724c7-5ec2-4d5e-9aae-2f0aca985ed6"));
        QCOMPARE(episode->libraryId(), QStringLiteral("d6296c9f-d581-48a4-8739-7880988818f9"));
        QCOMPARE(episode->podcastId(), QStringLiteral("d6296c9f-d581-48a4-8739-7880988818f9"));
        QCOMPARE(episode->podcastName(), QStringLiteral("Feed Cast"));
        // Only the podcast's metadata carries the author.
        QCOMPARE(episode->author(), QStringLiteral("Loopback Studio"));
        QCOMPARE(episode->size(), 37771);
        QVERIFY(episode->addedAt() >= before);
        QCOMPARE(episode->image()->url.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://abs.example.org/sub/api/items/d6296c9f-d581-48a4-8739-7880988818f9/cover?width=1000"));
        QCOMPARE(episode->released(), QStringLiteral("1720432800000.0"));
    }

    void releaseTexts_data()
    {
        // Inserted unquoted into the JSON, so "null" is the JSON null and not a text.
        QTest::addColumn<QByteArray>("publishedAt");
        QTest::addColumn<QString>("released");
        QTest::newRow("whole") << QByteArray("250") << QStringLiteral("250.0");
        QTest::newRow("fraction") << QByteArray("250.5") << QStringLiteral("250.5");
        // From a certain size on, the text changes to exponent form: 1e17 gives "1e+17" and not a
        // row of zeros.
        QTest::newRow("large") << QByteArray("1e17") << QStringLiteral("1e+17");
        QTest::newRow("absent") << QByteArray("null") << QString();
    }

    void releaseTexts()
    {
        QFETCH(QByteArray, publishedAt);
        QFETCH(QString, released);
        const auto item = decodeRecord<AudiobookshelfItem>(
            R"({"id":"p","libraryId":"l","media":{"metadata":{"genres":[],"title":"t"},"episodes":[{"id":"e","title":"E","publishedAt":)"
            + publishedAt + "}]}}");
        const EpisodePtr episode = episodeFromPodcastEpisode(item.media->episodes->at(0), item, ctx);
        // An absent release is compared as an empty text, which is what the row for null expects.
        QCOMPARE(episode->released().value_or(QString()), released);
    }

    void nonFiniteReleaseReadsAsNone()
    {
        // Built by hand because JSON has no way to write infinity or NaN, and a number such as
        // 1e400 is refused before it becomes a value. The fields set here are those the conversion
        // needs to succeed.
        AudiobookshelfItem podcast;
        podcast.id = QStringLiteral("p");
        podcast.libraryId = QStringLiteral("l");
        // emplace() creates the media and answers a reference to it, so the title can be set in
        // the same statement.
        podcast.media.emplace().metadata.title = QStringLiteral("t");
        AudiobookshelfPodcastEpisode episode;
        episode.id = QStringLiteral("e");
        episode.title = QStringLiteral("E");
        for (double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()}) {
            episode.publishedAt = value;
            QVERIFY(!episodeFromPodcastEpisode(episode, podcast, ctx)->released());
        }
        // A time that is not finite cannot become a date and reads as the start of 1970, the same
        // as a missing one.
        podcast.addedAt = std::numeric_limits<double>::infinity();
        QCOMPARE(utc(episodeFromPodcastEpisode(episode, podcast, ctx)->addedAt()), QStringLiteral("1970-01-01T00:00:00.000Z"));
    }

    void seriesAndAuthors()
    {
        const auto answer = decodeRecord<ResultResponse>(fixture(QStringLiteral("series.json")));
        const SeriesPtr series = seriesFromAudiobookshelfItem(answer.results.at(0), ctx);
        QCOMPARE(series->name(), QStringLiteral("Engine Tales"));
        // A series shows the covers of its books as a list and has no single image of its own.
        QCOMPARE(series->images().size(), 2);
        QVERIFY(!series->image());

        // An author's series list their books as "items".
        const auto author = decodeRecord<AudiobookshelfItem>(fixture(QStringLiteral("author-with-items.json")));
        QCOMPARE(authorFromAudiobookshelfItem(author, ctx)->name(), QStringLiteral("Ada Lovelace"));
        QVERIFY(!authorFromAudiobookshelfItem(author, ctx)->image());
        const SeriesPtr ofAuthor = seriesFromAudiobookshelfItem(author.series->at(0), ctx);
        QCOMPARE(ofAuthor->images().size(), 2);
        // An author's nested series come without a library id. For a series that gives an empty
        // text, while a book without one fails to convert.
        QCOMPARE(ofAuthor->libraryId(), QString());

        // Three books, the second without a cover: two images, in order.
        const auto three = decodeRecord<AudiobookshelfItem>(R"({"id":"s","name":"S","books":[
            {"id":"1","mediaType":"book","media":{"coverPath":"c","metadata":{"genres":[]}}},
            {"id":"2","mediaType":"book","media":{"metadata":{"genres":[]}}},
            {"id":"3","mediaType":"book","media":{"coverPath":"c","metadata":{"genres":[]}}}]})");
        const auto images = seriesFromAudiobookshelfItem(three, ctx)->images();
        QCOMPARE(images.size(), 2);
        QVERIFY(images[0].url.path().endsWith(QLatin1String("/items/1/cover")));
        QVERIFY(images[1].url.path().endsWith(QLatin1String("/items/3/cover")));

        const auto search = decodeRecord<SearchResponse>(fixture(QStringLiteral("search-series.json")));
        const auto &hit = search.series->at(0);
        const SeriesPtr found = seriesFromSearchSeries(hit.series, hit.books, ctx);
        QCOMPARE(found->id(), QStringLiteral("300bb113-4f9e-45c9-8c69-1d374b808b7a"));
        // In this recording each book of the hit has a cover, so here the two numbers are equal.
        QCOMPARE(found->images().size(), hit.books.size());
    }

    void searchHitsWithoutMatchFields()
    {
        const auto search = decodeRecord<SearchResponse>(fixture(QStringLiteral("search.json")));
        QCOMPARE(search.book->size(), 2);
        const AudiobookPtr first = audiobookFromAudiobookshelfItem(search.book->at(0).libraryItem, ctx);
        QVERIFY(first->name().contains(QLatin1String("Engine")));
        // The search's series array gives the book its series.
        QVERIFY(first->series().id);
    }

    void transcodedSessionTrack()
    {
        const auto session = decodeRecord<AudiobookshelfItem>(fixture(QStringLiteral("play-session-transcode.json")));
        const auto track = audioTrackFromAudiobookshelfAudioTrack(session.audioTracks->at(0));
        QCOMPARE(track.index, 1);
        // The transcoded track has no codec, which gives an empty text and not a failure.
        QCOMPARE(track.codec, QString());
        QCOMPARE(track.mimeType, QStringLiteral("application/vnd.apple.mpegurl"));
        QCOMPARE(track.fileExtension, QStringLiteral(".m3u8"));

        AudiobookshelfAudioTrack bare;
        bare.index = 0;
        // The only dot is in the query. An extension has to come from the path, so ".b" must not
        // be taken for one, and the conversion fails under the name of the missing field.
        bare.contentUrl = QStringLiteral("/stream/noext?x=a.b");
        try {
            (void)audioTrackFromAudiobookshelfAudioTrack(bare);
            QFAIL("converted without an extension");
        } catch (const DecodingError &error) {
            QCOMPARE(error.path(), QStringLiteral("metadata.ext"));
        }
        // The address now has a usable extension, so the missing index is the only reason left for
        // the throw.
        bare.contentUrl = QStringLiteral("/a/b.mp3");
        bare.index.reset();
        QVERIFY_THROWS_EXCEPTION(DecodingError, (void)audioTrackFromAudiobookshelfAudioTrack(bare));
    }

    void listConversionNamesTheEntry()
    {
        const auto answer = decodeRecord<ResultResponse>(R"({"results":[
            {"id":"a","libraryId":"l","size":1,"media":{"metadata":{"genres":[],"title":"t"}}},
            {"id":"b","size":1,"media":{"metadata":{"genres":[],"title":"t"}}}]})");
        // The first entry converts and the second lacks its library id. convertAll() is not told
        // the name of the list, so the path starts with the bare index, counted from 0.
        try {
            (void)convertAll<AudiobookPtr>(answer.results, [](const auto &e) { return audiobookFromAudiobookshelfItem(e, ctx); });
            QFAIL("converted a book without library id");
        } catch (const DecodingError &error) {
            QCOMPARE(error.path(), QStringLiteral("[1].libraryId"));
        }
    }
};

// Starts the tests with a core application and no GUI. Because the Q_OBJECT class is defined in a
// source file and not in a header, the moc output has to be included after it, as the last line
// does, or its meta-object would be missing at link time.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
