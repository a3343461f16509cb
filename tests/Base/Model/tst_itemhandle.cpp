/*
 * Checks how items reach QML, both as single ItemHandle values and as rows of an ItemListModel.
 * Four factories build one item per kind, and a new object on every call, so equality between
 * handles has to come from the id. Properties are first read by name through the meta-object, and
 * then small QML components bind to the handles and the model to prove that the same values arrive
 * there. Type registration in initTestCase comes before all of this.
 */
#include "Base/Model/ItemHandle.h"
#include "Base/Model/ItemListModel.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

namespace {

// Stated in UTC so that comparing addedAt does not depend on the zone of the machine.
const QDateTime added(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC);

// Fills the optional fields with values that mostly differ from one another, so a property wired
// to the wrong field shows up. The last two flags, true and false, are read back as explicit and
// abridged.
AudiobookPtr book()
{
    return std::make_shared<Audiobook>(
        QStringLiteral("li_book"), QStringLiteral("lib"), QStringLiteral("The Keeper"), QStringLiteral("Mara"),
        QStringLiteral("<p>Desc</p>"),
        Item::Image{QUrl(QStringLiteral("https://abs.example/cover")), Item::Image::ImageType::audiobookshelf},
        QStringList{QStringLiteral("Fiction")}, added, QStringLiteral("2019"), 4096, 3661.5,
        QStringLiteral("Tom"),
        Audiobook::ReducedSeries{QStringLiteral("se_1"), QStringLiteral("Saga"), QStringLiteral("Saga #2")}, true,
        false);
}

// The release text is local noon of 21 May 2023 in milliseconds. As the formatted date is local
// too, it reads 21.5.2023 in whatever zone the test runs.
EpisodePtr episode()
{
    return std::make_shared<Episode>(
        QStringLiteral("ep_1"), QStringLiteral("lib"), QStringLiteral("Episode 1"), QStringLiteral("Radio"),
        QStringLiteral("<p>Hello&amp;<br>bye</p>"), std::nullopt, QStringList{}, added,
        QString::number(QDateTime(QDate(2023, 5, 21), QTime(12, 0)).toMSecsSinceEpoch()) + QStringLiteral(".0"),
        1000, 60, QStringLiteral("li_pod"), QStringLiteral("Radio"), 7);
}

// Carries its release as ISO text with a zone, unlike the milliseconds of the episode, and has no
// author, description or image.
PodcastPtr podcast()
{
    return std::make_shared<Podcast>(QStringLiteral("li_pod"), QStringLiteral("lib"), QStringLiteral("Radio"),
                                     std::nullopt, std::nullopt, std::nullopt, QStringList{}, added,
                                     QStringLiteral("2023-05-21T18:00:00Z"), true, 3, Podcast::PodcastType::serial);
}

// The two images differ in type, so reading index 1 in QML proves that the right one is reached.
SeriesPtr series()
{
    return std::make_shared<Series>(
        QStringLiteral("se_1"), QStringLiteral("lib"), QStringLiteral("Saga"), std::nullopt, std::nullopt,
        std::nullopt, QStringList{}, added, std::nullopt,
        QList<Item::Image>{{QUrl(QStringLiteral("file:///a.png")), Item::Image::ImageType::local},
                           {QUrl(QStringLiteral("https://b.example/b.png")), Item::Image::ImageType::remote}});
}

// Looks a property up by name at run time, as QML does, so a property missing from the meta-object
// is noticed here and not at compile time.
QVariant readProperty(const ItemHandle &handle, const char *name)
{
    const QMetaObject &meta = ItemHandle::staticMetaObject;
    const int index = meta.indexOfProperty(name);
    // A readable marker in place of an invalid QVariant, so the failure message says what is
    // missing.
    if (index < 0)
        return QStringLiteral("<no property %1>").arg(QLatin1String(name));
    // readOnGadget takes an untyped pointer, so the handle must be of the very class whose
    // meta-object supplied the property.
    return meta.property(index).readOnGadget(&handle);
}

} // namespace

class TestItemHandle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the other slots and their data, so registration is done by
    // the time handles are stored in variants.
    void initTestCase() { registerModelMetaTypes(); }

    void propertiesOfEachKind_data()
    {
        QTest::addColumn<ItemHandle>("handle");
        QTest::addColumn<QVariantMap>("expected");
        // Rows list expected values by property name; properties not listed go unchecked. The last
        // two entries show that fields of other kinds read as empty or 0 on an audiobook.
        QTest::newRow("audiobook") << ItemHandle(book())
                                   << QVariantMap{{"kind", "audiobook"}, {"isAudiobook", true}, {"isPlayable", true},
                                                  {"id", "li_book"}, {"name", "The Keeper"}, {"sortName", "keeper"},
                                                  {"author", "Mara"}, {"hasAuthor", true},
                                                  {"description", "<p>Desc</p>"},
                                                  {"imageType", "audiobookshelf"},
                                                  {"genres", QStringList{"Fiction"}}, {"addedAt", added},
                                                  {"released", "2019"}, {"size", qint64(4096)},
                                                  {"duration", 3661.5}, {"narrator", "Tom"},
                                                  {"seriesId", "se_1"}, {"seriesName", "Saga"},
                                                  {"audiobookSeriesName", "Saga #2"}, {"explicit", true},
                                                  {"abridged", false}, {"podcastId", ""}, {"episodeCount", 0}};
        // In the description text &amp; becomes & and the br tag one blank, giving "Hello& bye".
        // The missing image and narrator read as empty strings, with hasNarrator telling absence
        // apart.
        QTest::newRow("episode") << ItemHandle(episode())
                                 << QVariantMap{{"kind", "episode"}, {"isEpisode", true}, {"isPlayable", true},
                                                {"podcastId", "li_pod"}, {"podcastName", "Radio"}, {"index", 7},
                                                {"formattedReleaseDate", "21.5.2023"}, {"hasReleaseDate", true},
                                                {"descriptionText", "Hello& bye"}, {"hasDescriptionText", true},
                                                {"imageType", ""}, {"narrator", ""},
                                                {"hasNarrator", false}, {"duration", 60.0}};
        // A podcast has a release date and still an empty formattedReleaseDate, so one must not be
        // derived from the other.
        QTest::newRow("podcast") << ItemHandle(podcast())
                                 << QVariantMap{{"kind", "podcast"}, {"isPodcast", true}, {"isPlayable", false},
                                                {"explicit", true}, {"episodeCount", 3}, {"podcastType", "serial"},
                                                {"hasAuthor", false}, {"author", ""}, {"hasReleaseDate", true},
                                                {"releaseDate", QDateTime(QDate(2023, 5, 21), QTime(18, 0), Qt::UTC)},
                                                {"formattedReleaseDate", ""}, {"size", qint64(0)}};
        QTest::newRow("series") << ItemHandle(series())
                                << QVariantMap{{"kind", "series"}, {"isSeries", true}};
        // A handle without an item answers with default values, which lets a binding read it
        // without a check first.
        QTest::newRow("empty") << ItemHandle()
                               << QVariantMap{{"valid", false}, {"kind", ""}, {"name", ""}, {"duration", 0.0},
                                              {"genres", QStringList{}}, {"addedAt", QDateTime()}};
    }
    void propertiesOfEachKind()
    {
        QFETCH(ItemHandle, handle);
        QFETCH(QVariantMap, expected);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // The Latin-1 temporary lives until the end of the statement, long enough for the
            // lookup; the property names are plain ASCII.
            const QVariant actual = readProperty(handle, it.key().toLatin1().constData());
            // One row loops over many properties, so the message has to name the failing one along
            // with both values.
            QVERIFY2(actual == it.value(), qPrintable(QStringLiteral("%1: %2 != %3")
                                                          .arg(it.key(), actual.toString(), it.value().toString())));
        }
    }

    void handleComparesByItemId()
    {
        QVERIFY(ItemHandle(book()) == ItemHandle(book()));
        QVERIFY(!(ItemHandle(book()) == ItemHandle(episode())));
        QVERIFY(ItemHandle() == ItemHandle());
        // This compare goes through the meta type instead of calling operator== directly, which is
        // the way handles held in variants are compared.
        QVERIFY(QVariant::fromValue(ItemHandle(book())) == QVariant::fromValue(ItemHandle(book())));
        // as gives typed access to the item and yields null when the item is of another kind, as
        // the next line checks.
        QCOMPARE(ItemHandle(episode()).as<Episode>()->index(), 7);
        QVERIFY(!ItemHandle(episode()).as<Audiobook>());
    }

    void qmlReadsHandlesAndNestedValues()
    {
        QQmlEngine engine;
        // The context properties are set before the component is created, because its bindings
        // look these names up while it is being built.
        engine.rootContext()->setContextProperty(QStringLiteral("book"), QVariant::fromValue(ItemHandle(book())));
        engine.rootContext()->setContextProperty(QStringLiteral("series"), QVariant::fromValue(ItemHandle(series())));
        engine.rootContext()->setContextProperty(QStringLiteral("episode"), QVariant::fromValue(ItemHandle(episode())));
        QQmlComponent component(&engine);
        // Reading a property that does not exist gives undefined in QML, not an error, so
        // addressShown is false exactly when none of the three addresses can be reached. The
        // instanceof test shows that the release date arrives as a JavaScript Date.
        component.setData(R"(
            import QtQml
            QtObject {
                property string name: book.name
                property bool isExplicit: book.explicit
                property string imageType: book.image.type
                property string secondCover: series.images[1].type
                // Images show no address: covers load through the cover view alone.
                property bool addressShown: series.images[1].url !== undefined || book.imageUrl !== undefined
                                            || series.imageUrls !== undefined
                property int covers: series.images.length
                property string date: episode.formattedReleaseDate
                property bool dated: episode.releaseDate instanceof Date
                property string kind: episode.kind
            })", QUrl());
        // Declared after the engine and so destroyed before it. A failed creation returns null,
        // and the next line then prints the QML error.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("name").toString(), QStringLiteral("The Keeper"));
        QCOMPARE(object->property("isExplicit").toBool(), true);
        QCOMPARE(object->property("imageType").toString(), QStringLiteral("audiobookshelf"));
        QCOMPARE(object->property("secondCover").toString(), QStringLiteral("remote"));
        QCOMPARE(object->property("addressShown").toBool(), false);
        QCOMPARE(object->property("covers").toInt(), 2);
        QCOMPARE(object->property("date").toString(), QStringLiteral("21.5.2023"));
        QCOMPARE(object->property("dated").toBool(), true);
        QCOMPARE(object->property("kind").toString(), QStringLiteral("episode"));
    }

    void listModel()
    {
        ItemListModel model;
        // The tester and the spy must be attached before the first setItems to see its signals.
        // The tester reports a broken model contract as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy count(&model, &ItemListModel::countChanged);
        // The null entry is dropped, so four entries give three rows and the episode moves up from
        // position 2 to row 1.
        model.setItems({book(), nullptr, episode(), podcast()});
        QCOMPARE(model.rowCount(), 3);
        // Replacing the whole list announces the count once, not once per row.
        QCOMPARE(count.size(), 1);
        QCOMPARE(model.indexOfId(QStringLiteral("ep_1")), 1);
        QCOMPARE(model.indexOfId(QStringLiteral("missing")), -1);
        QCOMPARE(model.at(2).kind(), QStringLiteral("podcast"));
        // Row 3 is just past the end and yields an empty handle.
        QVERIFY(!model.at(3).isValid());
        QCOMPARE(model.data(model.index(0), ItemListModel::ItemIdRole).toString(), QStringLiteral("li_book"));
        QCOMPARE(model.data(model.index(1), ItemListModel::ItemRole).value<ItemHandle>().podcastName(),
                 QStringLiteral("Radio"));

        QQmlEngine engine;
        // The context does not take ownership of the model. The model is declared before the
        // engine and therefore outlives it.
        engine.rootContext()->setContextProperty(QStringLiteral("items"), &model);
        QQmlComponent component(&engine);
        // The roles appear in the delegate as model.item, model.kind and model.itemId, and joining
        // them lets one text check all three.
        component.setData(R"(
            import QtQml
            import QtQml.Models
            Instantiator {
                model: items
                delegate: QtObject { property string text: model.item.name + "|" + model.kind + "|" + model.itemId }
            })", QUrl());
        std::unique_ptr<QObject> instantiator(component.create());
        QVERIFY2(instantiator, qPrintable(component.errorString()));
        QObject *second = nullptr;
        // objectAt is called by name because the C++ class behind Instantiator is not part of the
        // public Qt API.
        QVERIFY(QMetaObject::invokeMethod(instantiator.get(), "objectAt", Q_RETURN_ARG(QObject *, second), Q_ARG(int, 1)));
        QVERIFY(second);
        QCOMPARE(second->property("text").toString(), QStringLiteral("Episode 1|episode|ep_1"));

        // Clears the list while the instantiator is still bound to it. The count drops from 3 to 0
        // and is announced a second time.
        model.setItems({});
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(count.size(), 2);
    }
};

// The components use non-visual QML types, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestItemHandle)
#include "tst_itemhandle.moc"
