// The controllers of the audiobook library's tabs (home, library, series) against the fake server
// with the recorded answers of a real one: one table of load outcomes run over each controller, and
// what each tab makes of its answer.

#include "App/Audiobooks/AllAudiobooksModel.h"
#include "App/Audiobooks/ListenNowModel.h"
#include "App/Audiobooks/SeriesTabModel.h"

#include "../Offline/OfflineRecords.h"
#include "Base/Client/ClientHarness.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using App::ScreenController;
using LoadState = ScreenController::LoadState;
using ErrorKind = ScreenController::ErrorKind;
using TestSupport::FakeResponse;

namespace {

const QString libraryId = QStringLiteral("da3a4b76-842c-45a2-ab8a-1473505c47bd");

// One answer of the server: the recorded one, a smaller one (its first entry under another id), an
// empty one, or a failure; after `delay` milliseconds.
struct Reply {
    enum Kind { full, smaller, empty, fail } kind = full;
    int delay = 0;
};
// Loads started one after the other (each once the server has its request), then awaited.
using Round = QList<Reply>;

QJsonValue readJson(const QString &fixture)
{
    const QJsonDocument document = QJsonDocument::fromJson(TestSupport::readFixture(fixture));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

QByteArray bytes(const QJsonValue &value)
{
    return (value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject())).toJson(QJsonDocument::Compact);
}

QJsonObject renamed(QJsonObject entry)
{
    entry.insert("id", QStringLiteral("replaced-") + entry.value("id").toString());
    return entry;
}

// A "results" answer (items, series) in the three shapes.
QByteArray resultsAnswer(const QString &fixture, Reply::Kind kind)
{
    QJsonObject answer = readJson(fixture).toObject();
    const QJsonArray results = answer.value("results").toArray();
    answer.insert("results", kind == Reply::full ? results : kind == Reply::smaller ? QJsonArray{renamed(results.first().toObject())} : QJsonArray());
    return bytes(answer);
}

QByteArray homeAnswer(Reply::Kind kind)
{
    const QJsonArray rows = readJson(QStringLiteral("audiobooks-home.json")).toArray();
    if (kind == Reply::full)
        return bytes(rows);
    if (kind == Reply::empty)
        return "[]";
    QJsonObject row = rows.at(1).toObject(); // recently-added
    row.insert("entities", QJsonArray{renamed(row.value("entities").toArray().first().toObject())});
    return bytes(QJsonArray{row});
}

template <typename Model>
QStringList idsOf(const Model &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row), ItemListModel::ItemIdRole).toString());
    return ids;
}

// How the table reaches each controller: where it asks, what each answer gives, what it shows.
struct HomeTab {
    using Controller = App::ListenNowModel;
    static QString path() { return QStringLiteral("/api/libraries/%1/personalized").arg(libraryId); }
    static QByteArray answer(Reply::Kind kind) { return homeAnswer(kind); }
    static QStringList shown(const Controller &home)
    {
        QStringList out;
        for (int row = 0; row < home.rows()->rowCount(); ++row)
            out += home.rows()->data(home.rows()->index(row), App::HomeRowsModel::TitleRole).toString() + QLatin1Char(':')
                   + idsOf(*home.rows()->itemsAt(row)).join(QLatin1Char(','));
        return out;
    }
};
struct LibraryTab {
    using Controller = App::AllAudiobooksModel;
    static QString path() { return QStringLiteral("/api/libraries/%1/items").arg(libraryId); }
    static QByteArray answer(Reply::Kind kind) { return resultsAnswer(QStringLiteral("items-page.json"), kind); }
    static QStringList shown(const Controller &library) { return idsOf(*library.audiobooks()); }
};
struct SeriesTab {
    using Controller = App::SeriesTabModel;
    static QString path() { return QStringLiteral("/api/libraries/%1/series").arg(libraryId); }
    static QByteArray answer(Reply::Kind kind) { return resultsAnswer(QStringLiteral("series.json"), kind); }
    static QStringList shown(const Controller &series) { return idsOf(*series.series()); }
};

struct Fixture {
    ClientHarness harness;
    AudiobookshelfClient &client = harness.make(QStringLiteral("a-token"));
    QList<FakeResponse> replies;

    template <typename Tab>
    void serve()
    {
        harness.server.route("GET", Tab::path(), [this](const TestSupport::RecordedRequest &) {
            return replies.isEmpty() ? FakeResponse::text("Server Error", 500) : replies.takeFirst();
        });
    }
    template <typename Tab>
    void queue(const Reply &reply)
    {
        FakeResponse response = reply.kind == Reply::fail ? FakeResponse::text("Server Error", 500)
                                                          : FakeResponse::json(Tab::answer(reply.kind));
        replies.append(response.withDelay(std::chrono::milliseconds(reply.delay)));
    }

    template <typename Tab>
    std::unique_ptr<typename Tab::Controller> make()
    {
        if constexpr (std::is_same_v<Tab, SeriesTab>)
            return std::make_unique<typename Tab::Controller>(client);
        else
            return std::make_unique<typename Tab::Controller>(client, harness.defaults);
    }
};

} // namespace

Q_DECLARE_METATYPE(QList<Round>)

class AudiobookControllersTest : public QObject {
    Q_OBJECT

    // Each round's loads, and the last round's outcome: the state, the error kind, and which
    // answer's entries are shown ("full", "smaller" or none).
    static void loadOutcomes()
    {
        QTest::addColumn<QList<Round>>("rounds");
        QTest::addColumn<bool>("destroyWhileLoading");
        QTest::addColumn<LoadState>("state");
        QTest::addColumn<ErrorKind>("error");
        QTest::addColumn<QString>("shows");
        const Reply full{Reply::full, 0};
        const Reply smaller{Reply::smaller, 0};
        const Reply empty{Reply::empty, 0};
        const Reply fail{Reply::fail, 0};
        QTest::newRow("success") << QList<Round>{{full}} << false << LoadState::Ready << ErrorKind::None << "full";
        QTest::newRow("failure before data") << QList<Round>{{fail}} << false << LoadState::Failed << ErrorKind::Server << "";
        QTest::newRow("failure after data keeps it")
            << QList<Round>{{full}, {fail}} << false << LoadState::Ready << ErrorKind::Server << "full";
        QTest::newRow("retry after a failure") << QList<Round>{{fail}, {full}} << false << LoadState::Ready << ErrorKind::None << "full";
        QTest::newRow("empty answer") << QList<Round>{{empty}} << false << LoadState::Empty << ErrorKind::None << "";
        QTest::newRow("empty after data") << QList<Round>{{full}, {empty}} << false << LoadState::Empty << ErrorKind::None << "";
        QTest::newRow("failure after an empty answer")
            << QList<Round>{{empty}, {fail}} << false << LoadState::Failed << ErrorKind::Server << "";
        QTest::newRow("reload replaces the data")
            << QList<Round>{{full}, {smaller}} << false << LoadState::Ready << ErrorKind::None << "smaller";
        QTest::newRow("overlapping loads: the last to finish wins")
            << QList<Round>{{Reply{Reply::full, 400}, smaller}} << false << LoadState::Ready << ErrorKind::None << "full";
        QTest::newRow("overlapping loads: a late failure keeps the data")
            << QList<Round>{{Reply{Reply::fail, 400}, full}} << false << LoadState::Ready << ErrorKind::Server << "full";
        QTest::newRow("page gone while loading") << QList<Round>{{Reply{Reply::full, 200}}} << true << LoadState::Loading
                                                 << ErrorKind::None << "";
    }

    template <typename Tab>
    void runLoadOutcomes()
    {
        QFETCH(QList<Round>, rounds);
        QFETCH(bool, destroyWhileLoading);
        QFETCH(LoadState, state);
        QFETCH(ErrorKind, error);
        QFETCH(QString, shows);

        Fixture fixture;
        fixture.serve<Tab>();
        auto controller = fixture.template make<Tab>();
        controller->setLibraryId(libraryId);
        QStringList expected;
        if (!shows.isEmpty()) {
            // What the same answer shows in a controller of its own.
            Fixture alone;
            alone.serve<Tab>();
            alone.template queue<Tab>(Reply{shows == QLatin1String("full") ? Reply::full : Reply::smaller, 0});
            auto reference = alone.template make<Tab>();
            reference->setLibraryId(libraryId);
            reference->reload();
            QTRY_COMPARE(reference->loadState(), LoadState::Ready);
            expected = Tab::shown(*reference);
            QVERIFY(!expected.isEmpty());
        }

        for (const Round &round : rounds) {
            for (const Reply &reply : round) {
                fixture.template queue<Tab>(reply);
                const qsizetype before = fixture.harness.server.requestCount();
                controller->reload();
                QVERIFY(fixture.harness.server.waitForRequests(before + 1));
            }
            if (destroyWhileLoading) {
                QPointer<typename Tab::Controller> gone = controller.get();
                controller.reset();
                QVERIFY(!gone);
                QTest::qWait(400); // the answer arrives and finds nobody
                return;
            }
            QTRY_VERIFY(!controller->loading());
        }
        QCOMPARE(controller->loadState(), state);
        QCOMPARE(controller->errorKind(), error);
        QCOMPARE(Tab::shown(*controller), expected);
        // Every load asked for the library it was given.
        for (const auto &request : fixture.harness.server.requests())
            QCOMPARE(request.path, Tab::path());
    }

private Q_SLOTS:
    void init()
    {
        OfflineTest::clearStore();
    }

    void homeLoads_data() { loadOutcomes(); }
    void homeLoads() { runLoadOutcomes<HomeTab>(); }
    void libraryLoads_data() { loadOutcomes(); }
    void libraryLoads() { runLoadOutcomes<LibraryTab>(); }
    void seriesLoads_data() { loadOutcomes(); }
    void seriesLoads() { runLoadOutcomes<SeriesTab>(); }
};

QTEST_GUILESS_MAIN(AudiobookControllersTest)
#include "tst_audiobookcontrollers.moc"
