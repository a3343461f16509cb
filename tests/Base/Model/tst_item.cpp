/*
 * Puts the item classes of the model through Qt Test: identity by id, sort names, release dates,
 * description text and the JSON record forms of images and reduced series. The two factories fill
 * whatever a test does not vary with fixed values, so a failing row points at the argument that
 * was changed. Table-driven tests come in pairs, where the slot ending in _data fills the rows and
 * its partner runs once per row. The time zone is state of the whole process, so the test that
 * switches it sets UTC again at its end.
 */
#include "Base/Model/Item.h"

#include <QJsonDocument>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

namespace {

// The name goes in twice, as third and fourth constructor argument. It may be empty, which the
// container lookups use because the id alone matters to them.
AuthorPtr author(const QString &id, const QString &name)
{
    return std::make_shared<Author>(id, QStringLiteral("lib"), name, name, std::nullopt, std::nullopt,
                                    QStringList{}, QDateTime(), std::nullopt);
}

// Released is raw text, because parsing it is what the date tests check. For both arguments
// std::nullopt means absent, which is a different case from an empty string.
EpisodePtr episode(std::optional<QString> released, std::optional<QString> description = std::nullopt)
{
    return std::make_shared<Episode>(QStringLiteral("ep"), QStringLiteral("lib"), QStringLiteral("Episode"),
                                     std::nullopt, std::move(description), std::nullopt, QStringList{},
                                     QDateTime(), std::move(released), 0, 0.0, QStringLiteral("pod"),
                                     QStringLiteral("Podcast"), 1);
}

// Text that does not parse, or whose top level is not an object, gives an empty object instead of
// an error. A typo in a record therefore reaches the decoder as {}.
QJsonObject json(const char *text) { return QJsonDocument::fromJson(text).object(); }

void setTimeZone(const char *zone)
{
    qputenv("TZ", zone);
    // Changing TZ alone is not enough: tzset makes the C library read the variable again, and
    // without it local conversions may keep the former zone.
    tzset();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. The _data slots and
// cleanupTestCase are called by the framework around them and do not count as tests.
class TestItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once after the last test, so the process ends in UTC even if a failed check left the
    // formatted date test early.
    void cleanupTestCase() { setTimeZone("UTC"); }

    void equalityFollowsIdAcrossClasses()
    {
        Author author(QStringLiteral("x"), QStringLiteral("lib"), QStringLiteral("Ada"), QStringLiteral("Ada"),
                      std::nullopt, std::nullopt, {}, QDateTime(), std::nullopt);
        Series series(QStringLiteral("x"), QStringLiteral("lib"), QStringLiteral("Other"), std::nullopt,
                      std::nullopt, std::nullopt, {}, QDateTime(), std::nullopt, {});
        // The casts pick the comparison of the base class, under which an author and a series with
        // the same id are equal.
        QVERIFY(static_cast<const Item &>(author) == static_cast<const Item &>(series));
        // Equal items must hash equally, or a hash container could hold one id twice. Qt
        // containers use qHash and the standard ones std::hash, so both are checked.
        QCOMPARE(qHash(static_cast<const Item &>(author)), qHash(static_cast<const Item &>(series)));
        QCOMPARE(std::hash<Item>()(author), std::hash<Item>()(series));

        // Library, names and added date all differ from the first author, and none of them may
        // affect equality.
        Author renamed(QStringLiteral("x"), QStringLiteral("other-lib"), QStringLiteral("Someone else"),
                       std::nullopt, std::nullopt, std::nullopt, {}, QDateTime::currentDateTimeUtc(), std::nullopt);
        QVERIFY(author == renamed);
        // The reverse case: everything matches the first author except the id.
        Author other(QStringLiteral("y"), QStringLiteral("lib"), QStringLiteral("Ada"), QStringLiteral("Ada"),
                     std::nullopt, std::nullopt, {}, QDateTime(), std::nullopt);
        QVERIFY(!(author == other));
    }

    void sharedItemsKeyContainersById()
    {
        // With the default hash and comparison of std::shared_ptr the map would go by address, and
        // the three insertions below would make three entries.
        std::unordered_map<ItemPtr, int, ItemPtrHash, ItemPtrEqual> counts;
        counts[author(QStringLiteral("a"), QStringLiteral("First"))] = 1;
        // A different object with the same id finds the entry holding 1 and raises it to 2. With b
        // as the second key the map ends at two entries.
        counts[author(QStringLiteral("a"), QStringLiteral("Same id, other object"))] += 1;
        counts[author(QStringLiteral("b"), QStringLiteral("Second"))] = 5;
        QCOMPARE(counts.size(), size_t(2));
        QCOMPARE(counts.at(author(QStringLiteral("a"), QString())), 2);
        // Null pointers are valid input for the comparison: two of them are equal, and one of them
        // differs from a real item.
        QVERIFY(ItemPtrEqual()(ItemPtr(), ItemPtr()));
        QVERIFY(!ItemPtrEqual()(ItemPtr(), ItemPtr(author(QStringLiteral("a"), QString()))));
    }

    void sortName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sortName");
        QTest::newRow("a") << "A Tale" << "tale";
        QTest::newRow("the") << "The End" << "end";
        // Together with the next row this fixes the order: "a " is dropped first, then "the ",
        // once each. "A The End" loses both, while "The A Team" loses "The" and keeps its "a".
        QTest::newRow("a the") << "A The End" << "end";
        QTest::newRow("the a") << "The A Team" << "a team";
        // An article counts only with a blank right after it, so "An Island" keeps its first word
        // just as "Athens" stays whole.
        QTest::newRow("an") << "An Island" << "an island";
        QTest::newRow("no blank") << "Athens" << "athens";
        QTest::newRow("empty") << "" << "";
        // Lower-casing has to reach beyond ASCII, here from Ä to ä.
        QTest::newRow("unicode lower") << "A ÄRGER" << "ärger";
    }
    void sortName()
    {
        QFETCH(QString, name);
        QFETCH(QString, sortName);
        QCOMPARE(author(QStringLiteral("x"), name)->sortName(), sortName);
    }

    void releaseDate_data()
    {
        QTest::addColumn<std::optional<QString>>("released");
        QTest::addColumn<std::optional<qint64>>("milliseconds");
        // Row values must have exactly the type of their column, so a missing result needs a typed
        // empty optional; a bare std::nullopt would not match.
        const std::optional<qint64> none;
        QTest::newRow("integer") << std::optional<QString>("1000") << std::optional<qint64>(1000);
        QTest::newRow("exponent") << std::optional<QString>("1e3") << std::optional<qint64>(1000);
        QTest::newRow("shortest double") << std::optional<QString>("1684692000000.0")
                                         << std::optional<qint64>(1684692000000);
        QTest::newRow("signed") << std::optional<QString>("+1000") << std::optional<qint64>(1000);
        QTest::newRow("negative") << std::optional<QString>("-1000") << std::optional<qint64>(-1000);
        // The fraction of a millisecond is cut off; rounding would give 1001.
        QTest::newRow("fraction") << std::optional<QString>("1000.75") << std::optional<qint64>(1000);
        // Hexadecimal is accepted too: 3 * 256 + 14 * 16 + 8 = 1000.
        QTest::newRow("hexadecimal") << std::optional<QString>("0x3e8") << std::optional<qint64>(1000);
        // The number must fill the whole text. White space before or after it makes the date
        // absent instead of being skipped.
        QTest::newRow("leading blank") << std::optional<QString>(" 1000") << none;
        QTest::newRow("leading newline") << std::optional<QString>("\n1000") << none;
        QTest::newRow("trailing blank") << std::optional<QString>("1000 ") << none;
        QTest::newRow("calendar date") << std::optional<QString>("2023-05-21") << none;
        QTest::newRow("decimal comma") << std::optional<QString>("1000,5") << none;
        QTest::newRow("empty") << std::optional<QString>("") << none;
        QTest::newRow("absent") << std::optional<QString>() << none;
        // The escape takes four digits, so the text is 1, 0, nul, 0, 0. The length of 5 is given
        // because fromUtf16 would otherwise stop at the nul, and a parser stopping there would
        // wrongly accept 10.
        QTest::newRow("embedded nul") << std::optional<QString>(QString::fromUtf16(u"10\u000000", 5)) << none;
        // Read as numbers, but no point in time: none rather than a broken date.
        QTest::newRow("infinity") << std::optional<QString>("inf") << none;
        QTest::newRow("not a number") << std::optional<QString>("nan") << none;
        // A finite double, but far above the roughly 9.2e18 that a 64-bit millisecond count can
        // hold, so it must be caught before the conversion to an integer.
        QTest::newRow("beyond calendar") << std::optional<QString>("1e300") << none;
    }
    void releaseDate()
    {
        QFETCH(std::optional<QString>, released);
        QFETCH(std::optional<qint64>, milliseconds);
        const std::optional<QDateTime> date = episode(released)->releaseDate();
        QCOMPARE(date.has_value(), milliseconds.has_value());
        // The compare above leaves the slot on a mismatch, so date surely holds a value inside
        // this branch.
        if (milliseconds) {
            QCOMPARE(date->toMSecsSinceEpoch(), *milliseconds);
            // Milliseconds since the epoch are the same in every zone, so the check before this
            // one cannot tell whether the date is given in UTC.
            QCOMPARE(date->timeSpec(), Qt::UTC);
        }
        // The formatted text must be present exactly when the date is.
        QCOMPARE(episode(released)->formattedReleaseDate().has_value(), milliseconds.has_value());
    }

    void releaseDateTextOfOneSecond()
    {
        // Fixes the unit as milliseconds. Read as seconds, 1000 would be 00:16:40.
        QCOMPARE(*episode(QStringLiteral("1000"))->releaseDate(),
                 QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1), Qt::UTC));
    }

    void formattedReleaseDateUsesLocalDate()
    {
        setTimeZone("Europe/Berlin");
        // A QDateTime built without a zone is local time, so this must be called after the zone is
        // set. Noon keeps clear of midnight on both sides, and the ".0" gives the text the form of
        // a double.
        const auto localNoon = [](int y, int m, int d) {
            return QString::number(QDateTime(QDate(y, m, d), QTime(12, 0)).toMSecsSinceEpoch()) + ".0";
        };
        QCOMPARE(episode(localNoon(2023, 5, 21))->formattedReleaseDate(), QStringLiteral("21.5.2023"));
        QCOMPARE(episode(localNoon(2023, 1, 1))->formattedReleaseDate(), QStringLiteral("1.1.2023"));
        QCOMPARE(episode(localNoon(2023, 12, 31))->formattedReleaseDate(), QStringLiteral("31.12.2023"));

        // 2023-05-21T23:30Z is already the 22nd in Tokyo and still the 21st in New York.
        const QString lateUtc = QString::number(QDateTime(QDate(2023, 5, 21), QTime(23, 30), Qt::UTC).toMSecsSinceEpoch());
        // lateUtc was computed from an explicit UTC time, so one number serves both zones and the
        // zone alone changes the printed day.
        setTimeZone("Asia/Tokyo");
        QCOMPARE(episode(lateUtc)->formattedReleaseDate(), QStringLiteral("22.5.2023"));
        setTimeZone("America/New_York");
        QCOMPARE(episode(lateUtc)->formattedReleaseDate(), QStringLiteral("21.5.2023"));
        setTimeZone("UTC");
    }

    void descriptionText()
    {
        // An absent description stays absent, whereas the empty one at the end of this test must
        // come back as an empty text.
        QCOMPARE(episode(std::nullopt, std::nullopt)->descriptionText(), std::nullopt);
        // The border between the paragraphs becomes one blank, &nbsp; a blank and &amp; a plain &,
        // while the inline b tag leaves no gap of its own.
        QCOMPARE(episode(std::nullopt, QStringLiteral("<p>Hello <b>world</b></p><p>Bye&nbsp;&amp; thanks</p>"))
                     ->descriptionText(),
                 QStringLiteral("Hello world Bye & thanks"));
        QCOMPARE(episode(std::nullopt, QString())->descriptionText(), QString());
    }

    void podcastReleaseDate_data()
    {
        QTest::addColumn<QString>("released");
        QTest::addColumn<QDateTime>("date");
        // A default QDateTime in the date column is invalid and stands for "no date expected".
        QTest::newRow("utc") << "2023-05-21T18:00:00Z" << QDateTime(QDate(2023, 5, 21), QTime(18, 0), Qt::UTC);
        // 20:00 at two hours ahead of UTC is 18:00 UTC. The compact offset further down works the
        // other way: 13:00 plus five hours is also 18:00.
        QTest::newRow("offset") << "2023-05-21T20:00:00+02:00" << QDateTime(QDate(2023, 5, 21), QTime(18, 0), Qt::UTC);
        QTest::newRow("fraction") << "2023-05-21T18:00:00.250Z"
                                  << QDateTime(QDate(2023, 5, 21), QTime(18, 0, 0, 250), Qt::UTC);
        // Without a time and a zone the text names no single moment, so this row and the next two
        // yield no date rather than an assumed one.
        QTest::newRow("date only") << "2023-05-21" << QDateTime();
        QTest::newRow("no zone") << "2023-05-21T18:00:00" << QDateTime();
        QTest::newRow("year") << "2023" << QDateTime();
        QTest::newRow("invalid day") << "2023-02-30T18:00:00Z" << QDateTime();
        QTest::newRow("compact offset") << "2023-05-21T13:00:00-0500" << QDateTime(QDate(2023, 5, 21), QTime(18, 0), Qt::UTC);
        // A decimal point needs at least one digit after it.
        QTest::newRow("empty fraction") << "2023-05-21T18:00:00.Z" << QDateTime();
        QTest::newRow("trailing text") << "2023-05-21T18:00:00Zx" << QDateTime();
        QTest::newRow("leading blank") << " 2023-05-21T18:00:00Z" << QDateTime();
    }
    void podcastReleaseDate()
    {
        QFETCH(QString, released);
        QFETCH(QDateTime, date);
        Podcast podcast(QStringLiteral("p"), QStringLiteral("lib"), QStringLiteral("P"), std::nullopt,
                        std::nullopt, std::nullopt, {}, QDateTime(), released, false, 0, std::nullopt);
        const std::optional<QDateTime> parsed = podcast.releaseDate();
        // The table marks failure by an invalid date and the podcast by an empty optional; this
        // line matches the two.
        QCOMPARE(parsed.has_value(), date.isValid());
        if (parsed)
            QCOMPARE(parsed->toUTC(), date);
    }

    void imageTypeRecordForm_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("type"); // -1: fails with the key-count message
        // The type is written as the name of a key whose value is an object. The column holds an
        // int so that -1 can share it with the enum values.
        QTest::newRow("local") << "{\"local\":{}}" << int(Item::Image::ImageType::local);
        QTest::newRow("audiobookshelf") << "{\"audiobookshelf\":{}}" << int(Item::Image::ImageType::audiobookshelf);
        // Unknown keys do not count: of the two keys here one names a type, so decoding succeeds.
        QTest::newRow("remote beside a stranger") << "{\"remote\":{},\"other\":1}" << int(Item::Image::ImageType::remote);
        QTest::newRow("no case key") << "{\"other\":{}}" << -1;
        QTest::newRow("empty") << "{}" << -1;
        QTest::newRow("two case keys") << "{\"local\":{},\"remote\":{}}" << -1;
    }
    void imageTypeRecordForm()
    {
        QFETCH(QString, record);
        QFETCH(int, type);
        // The temporary from toUtf8 lives until the end of this statement, so the pointer stays
        // valid while json reads it.
        const QJsonObject object = json(record.toUtf8().constData());
        if (type >= 0) {
            QCOMPARE(int(Item::Image::typeFromJson(object)), type);
            return;
        }
        // Caught by hand because the kind, description and path of the error are compared as well.
        try {
            (void)Item::Image::typeFromJson(object, {QStringLiteral("image"), QStringLiteral("type")});
            QFAIL("decoded");
        } catch (const RecordDecodingError &error) {
            QCOMPARE(error.kind(), RecordDecodingError::Kind::typeMismatch);
            QCOMPARE(error.description(), QStringLiteral("Invalid number of keys found, expected one."));
            // The path handed in must come back unchanged, with no key added for the failing
            // record itself.
            QCOMPARE(error.codingPath(), (QStringList{QStringLiteral("image"), QStringLiteral("type")}));
        }
    }

    void imageTypeCaseValueMustBeARecord()
    {
        // The value under the key has to be an object, and the bare string "local" is not accepted
        // as a short form.
        QVERIFY_THROWS_EXCEPTION(RecordDecodingError, (void)Item::Image::typeFromJson(json("{\"local\":1}")));
        QVERIFY_THROWS_EXCEPTION(RecordDecodingError, (void)Item::Image::typeFromJson(QJsonValue(QStringLiteral("local"))));
    }

    void imageRecordFormRoundTrips()
    {
        for (auto type : {Item::Image::ImageType::local, Item::Image::ImageType::audiobookshelf,
                          Item::Image::ImageType::remote}) {
            // The query with its two parameters must survive the way to text and back.
            const Item::Image image{QUrl(QStringLiteral("https://abs.example/api/items/li_1/cover?width=1000&token=t")), type};
            QCOMPARE(Item::Image::fromJson(image.toJson()), image);
        }
        // A round trip would also pass if writing and reading shared the same wrong shape, so the
        // written record is compared with a literal one.
        const QJsonObject encoded = Item::Image{QUrl(QStringLiteral("file:///data/images/x.png")),
                                                Item::Image::ImageType::local}.toJson();
        QCOMPARE(encoded, json("{\"url\":\"file:///data/images/x.png\",\"type\":{\"local\":{}}}"));
    }

    void imageRecordFormErrors_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<RecordDecodingError::Kind>("kind");
        QTest::addColumn<QStringList>("path");
        using K = RecordDecodingError::Kind;
        // Four failures stay distinct: a missing key, a null value, a value of the wrong type, and
        // a string that is no usable address. The path names the key at fault.
        QTest::newRow("no url") << "{\"type\":{\"local\":{}}}" << K::keyNotFound << QStringList{"url"};
        QTest::newRow("null url") << "{\"url\":null,\"type\":{\"local\":{}}}" << K::valueNotFound << QStringList{"url"};
        QTest::newRow("url number") << "{\"url\":5,\"type\":{\"local\":{}}}" << K::typeMismatch << QStringList{"url"};
        // The blank inside the host makes the address invalid. The empty string in the next row is
        // refused in the same way.
        QTest::newRow("url not a url") << "{\"url\":\"http://a b\",\"type\":{\"local\":{}}}" << K::dataCorrupted
                                       << QStringList{"url"};
        QTest::newRow("url empty") << "{\"url\":\"\",\"type\":{\"local\":{}}}" << K::dataCorrupted << QStringList{"url"};
        QTest::newRow("no type") << "{\"url\":\"https://a.example/x\"}" << K::keyNotFound << QStringList{"type"};
        // The key-count failure of the type now carries the key under which the type sits.
        QTest::newRow("type two keys") << "{\"url\":\"https://a.example/x\",\"type\":{\"local\":{},\"remote\":{}}}"
                                       << K::typeMismatch << QStringList{"type"};
    }
    void imageRecordFormErrors()
    {
        QFETCH(QString, record);
        QFETCH(RecordDecodingError::Kind, kind);
        QFETCH(QStringList, path);
        try {
            (void)Item::Image::fromJson(json(record.toUtf8().constData()));
            QFAIL("decoded");
        } catch (const RecordDecodingError &error) {
            QCOMPARE(error.kind(), kind);
            QCOMPARE(error.codingPath(), path);
        }
    }

    void reducedSeriesRecordForm()
    {
        const Audiobook::ReducedSeries full{QStringLiteral("se_1"), QStringLiteral("Saga"), QStringLiteral("Saga #2")};
        QCOMPARE(full.toJson(), json("{\"id\":\"se_1\",\"name\":\"Saga\",\"audiobookSeriesName\":\"Saga #2\"}"));
        QCOMPARE(Audiobook::ReducedSeries::fromJson(full.toJson()), full);

        const Audiobook::ReducedSeries none;
        // Absent fields are left out of the record, not written as null.
        QCOMPARE(none.toJson(), QJsonObject());
        // Null reads as absent and unknown keys are ignored. This differs from the url of an
        // image, where null is an error.
        QCOMPARE(Audiobook::ReducedSeries::fromJson(json("{\"name\":null,\"other\":3}")), none);
        QCOMPARE(Audiobook::ReducedSeries::fromJson(json("{\"audiobookSeriesName\":\"Saga\"}")).audiobookSeriesName,
                 QStringLiteral("Saga"));

        // Being optional does not excuse a wrong type: a number as id still fails and is reported
        // under its key.
        try {
            (void)Audiobook::ReducedSeries::fromJson(json("{\"id\":7}"));
            QFAIL("decoded");
        } catch (const RecordDecodingError &error) {
            QCOMPARE(error.kind(), RecordDecodingError::Kind::typeMismatch);
            QCOMPARE(error.codingPath(), QStringList{QStringLiteral("id")});
        }
        QVERIFY_THROWS_EXCEPTION(RecordDecodingError, (void)Audiobook::ReducedSeries::fromJson(QJsonValue(3)));
    }

    void tracksSortByIndexChaptersByStart()
    {
        // The second values run against the indexes (0.0, 50.0 and 5.0 for 2, 0 and 1), so sorting
        // by them would put index 2 first.
        QList<PlayableItem::AudioTrack> tracks{{2, 0.0, 10, {}, {}, {}, {}}, {0, 50.0, 10, {}, {}, {}, {}},
                                               {1, 5.0, 10, {}, {}, {}, {}}};
        std::sort(tracks.begin(), tracks.end());
        QCOMPARE(tracks.at(0).index, 0);
        QCOMPARE(tracks.at(2).index, 2);

        // Sorting by the second value gives the ids 9, 3, 0; sorting by id would give the exact
        // reverse.
        QList<PlayableItem::Chapter> chapters{{0, 30, 40, {}}, {9, 0, 10, {}}, {3, 10, 30, {}}};
        std::sort(chapters.begin(), chapters.end());
        QCOMPARE(chapters.at(0).id, 9);
        QCOMPARE(chapters.at(1).id, 3);
        QCOMPARE(chapters.at(2).id, 0);
    }

    void previewsAreFixedSamples()
    {
        QVERIFY(Audiobook::preview());
        QCOMPARE(Audiobook::preview()->id(), QStringLiteral("preview-audiobook"));
        QCOMPARE(Audiobook::preview()->name(), QStringLiteral("The Lighthouse Keeper"));
        // The samples must carry release texts that parse, since a text of the wrong form would
        // give an empty optional.
        QVERIFY(Episode::preview()->releaseDate().has_value());
        QVERIFY(Episode::preview()->descriptionText().has_value());
        QVERIFY(Podcast::preview()->releaseDate().has_value());
        QVERIFY(Author::preview());
        QVERIFY(Series::preview());
    }
};

// A QCoreApplication is enough for these tests. The moc file is included below because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestItem)
#include "tst_item.moc"
