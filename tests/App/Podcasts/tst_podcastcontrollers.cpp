// The podcast screens' controllers against the fake server: one table of load outcomes for every
// screen that loads, then what each screen makes of its answer (home rows, the podcast page's kept
// list under its filter, the all-episodes search), a library switch, and the podcast context
// menu's preview texts and stored choices.

#include "App/Components/FilterSortTestSupport.h"
#include "App/Podcasts/AllEpisodesController.h"
#include "App/Podcasts/PodcastLibraryTabs.h"
#include "App/Podcasts/PodcastContextMenuModel.h"
#include "App/Podcasts/PodcastPageController.h"

#include "Base/Client/ClientHarness.h"
#include "Offline/OfflineTestSupport.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace App;
using State = ScreenController::LoadState;
using ErrorKind = ScreenController::ErrorKind;
using Filter = EpisodeFilterSortMenu::Filter;
using SortOrder = EpisodeFilterSortMenu::SortOrder;
using TestSupport::FakeResponse;
using TestSupport::RecordedRequest;

namespace {

const QString library = QStringLiteral("17467ad1-48a8-4d0d-a02e-ca9dd36a03ab");
const QString feedCast = QStringLiteral("d6296c9f-d581-48a4-8739-7880988818f9");

QStringList idsOf(const ItemListModel &model)
{
    QStringList ids;
    for (const ItemPtr &item : model.items())
        ids.append(item->id());
    return ids;
}

PodcastPtr podcastItem(const QString &id, int episodeCount = 0)
{
    return std::make_shared<Podcast>(id, library, QStringLiteral("A Podcast"), std::nullopt, std::nullopt, std::nullopt,
                                     QStringList(), QDateTime(), std::nullopt, false, episodeCount, std::nullopt);
}

// A podcast item answer (the recorded one, made over) with `count` episodes: "e1" (oldest) to
// "e<count>", a day apart, named "Episode <n>", indexes counting down, lasting n minutes.
QByteArray podcastAnswer(const QString &id, int count)
{
    QJsonObject item = QJsonDocument::fromJson(TestSupport::readFixture(QStringLiteral("item-podcast.json"))).object();
    QJsonObject media = item.value("media").toObject();
    const QJsonObject recorded = media.value("episodes").toArray().first().toObject();
    QJsonArray episodes;
    for (int i = 1; i <= count; ++i) {
        QJsonObject episode = recorded;
        episode.insert("id", QStringLiteral("e%1").arg(i));
        episode.insert("index", count + 1 - i);
        episode.insert("title", QStringLiteral("Episode %1").arg(i));
        episode.insert("publishedAt", 1.7e12 + i * 86400000.0);
        QJsonObject audioFile = episode.value("audioFile").toObject();
        audioFile.insert("duration", 60.0 * i);
        episode.insert("audioFile", audioFile);
        episodes.append(episode);
    }
    media.insert("episodes", episodes);
    item.insert("media", media);
    item.insert("id", id);
    return QJsonDocument(item).toJson(QJsonDocument::Compact);
}

// The same podcast answer without an author and a description.
QByteArray podcastAnswerWithoutTexts(const QString &id)
{
    QJsonObject item = QJsonDocument::fromJson(podcastAnswer(id, 1)).object();
    QJsonObject media = item.value("media").toObject();
    QJsonObject metadata = media.value("metadata").toObject();
    metadata.insert("author", QJsonValue());
    metadata.insert("description", QJsonValue());
    media.insert("metadata", metadata);
    item.insert("media", media);
    return QJsonDocument(item).toJson(QJsonDocument::Compact);
}

// What a screen shows, as lines a row can compare.
using Shown = std::function<QStringList(ScreenController &)>;

// One screen of the table: how to make its controller on a client, the path its load asks for, a
// full answer and what it shows, another answer and what that shows, and an empty answer (none
// for a screen that cannot be empty).
struct ScreenCase {
    QString path;
    std::function<std::unique_ptr<ScreenController>(AudiobookshelfClient &)> make;
    Shown shown;
    QByteArray answer;
    QStringList answerShows;
    QByteArray other;
    QStringList otherShows;
    std::optional<QByteArray> empty;
};

ScreenCase screenCase(const QString &name)
{
    const auto fixture = [](const char *file) { return TestSupport::readFixture(QString::fromLatin1(file)); };
    if (name == QLatin1String("home")) {
        return {QStringLiteral("/api/libraries/%1/personalized").arg(library),
                [](AudiobookshelfClient &client) {
                    auto controller = std::make_unique<PodcastHomeController>(
                        [&client](QString id) { return client.getPodcastsHome(id); });
                    controller->setLibraryId(library);
                    return controller;
                },
                [](ScreenController &screen) {
                    QStringList lines;
                    for (const QVariant &row : static_cast<PodcastHomeController &>(screen).rows()) {
                        const QVariantMap map = row.toMap();
                        lines.append(map.value("rowId").toString() + ' ' + map.value("kind").toString() + ' '
                                     + QString::number(qobject_cast<ItemListModel *>(map.value("items").value<QObject *>())->rowCount()));
                    }
                    return lines;
                },
                fixture("podcasts-home.json"),
                // Episode rows first, whatever the server's order.
                {"newest-episodes episodes 4", "listen-again episodes 4", "recently-added podcasts 2"},
                R"([{"id":"continue-listening","label":"Continue","type":"episode","entities":[]}])",
                {"continue-listening featured 0"},
                "[]"};
    }
    if (name == QLatin1String("latest")) {
        return {QStringLiteral("/api/libraries/%1/recent-episodes").arg(library),
                [](AudiobookshelfClient &client) {
                    auto controller = std::make_unique<LatestEpisodesController>(
                        [&client](int limit, QString id) { return client.getRecentEpisodes(limit, id); });
                    controller->setLibraryId(library);
                    return controller;
                },
                [](ScreenController &screen) { return idsOf(*static_cast<LatestEpisodesController &>(screen).episodes()); },
                fixture("recent-episodes.json"),
                {"000724c7-5ec2-4d5e-9aae-2f0aca985ed6", "f2330f04-7ba5-41d9-8e0b-dc1f59d6e298"},
                R"({"episodes":[]})",
                {},
                fixture("recent-episodes-empty.json")};
    }
    if (name == QLatin1String("library")) {
        return {QStringLiteral("/api/libraries/%1/items").arg(library),
                [](AudiobookshelfClient &client) {
                    auto controller = std::make_unique<PodcastLibraryController>(
                        [&client](QString id) { return client.getAllPodcasts(id); });
                    controller->setLibraryId(library);
                    return controller;
                },
                [](ScreenController &screen) { return idsOf(*static_cast<PodcastLibraryController &>(screen).podcasts()); },
                fixture("podcasts-items-page.json"),
                {"e926494b-37a8-4e34-a4f5-34449e58fd3c", feedCast},
                R"({"results":[],"total":0})",
                {},
                R"({"results":[],"total":0})"};
    }
    if (name == QLatin1String("podcast page")) {
        return {QStringLiteral("/api/items/") + feedCast,
                [](AudiobookshelfClient &client) {
                    auto controller = std::make_unique<PodcastPageController>(
                        [&client](QString id) { return client.getEpisodes(id); }, Platform::UserDefaults::standard());
                    controller->setPodcast(podcastItem(feedCast));
                    return controller;
                },
                [](ScreenController &screen) { return idsOf(*static_cast<PodcastPageController &>(screen).episodes()); },
                // Unfinished ones, newest first.
                fixture("item-podcast.json"),
                {"000724c7-5ec2-4d5e-9aae-2f0aca985ed6", "f2330f04-7ba5-41d9-8e0b-dc1f59d6e298"},
                podcastAnswer(feedCast, 2),
                {"e2", "e1"},
                std::nullopt};
    }
    return {QStringLiteral("/api/items/") + feedCast,
            [](AudiobookshelfClient &client) {
                auto controller = std::make_unique<PodcastLoadController>([&client](QString id) -> QCoro::Task<PodcastPtr> {
                    auto answer = co_await client.getPodcast(id);
                    co_return answer.first;
                });
                controller->setPodcastId(feedCast);
                return controller;
            },
            [](ScreenController &screen) {
                const ItemHandle podcast = static_cast<PodcastLoadController &>(screen).podcast();
                return podcast.isValid() ? QStringList{podcast.name()} : QStringList();
            },
            fixture("item-podcast.json"),
            {"Feed Cast"},
            fixture("item-podcast-local-folder.json"),
            {"Loopback Radio"},
            std::nullopt};
}

const QStringList screens = {"home", "latest", "library", "podcast page", "podcast loader"};

void waitUntilIdle(ScreenController &screen)
{
    QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
}

} // namespace

class PodcastControllersTest : public QObject {
    Q_OBJECT

    FilterSortTest::ScratchDefaults m_defaults;

private Q_SLOTS:
    void init()
    {
        OfflineTest::clearStore();
        m_defaults.reset();
    }

    // Every loading screen alike: what it shows after each sequence of answers.
    void loadOutcomes_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("outcome");
        for (const QString &screen : screens) {
            for (const char *outcome : {"success", "failure before data", "failure after data", "retry after a failure",
                                        "empty answer", "overlapping loads", "page gone during a load"}) {
                const QByteArray tag = screen.toUtf8() + ": " + outcome;
                QTest::newRow(tag.constData()) << screen << QString::fromLatin1(outcome);
            }
        }
    }

    void loadOutcomes()
    {
        QFETCH(QString, screen);
        QFETCH(QString, outcome);
        const ScreenCase c = screenCase(screen);
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("a-token"));
        // The answers in turn, one per request; the last one stays.
        QList<FakeResponse> answers;
        harness.server.route("GET", c.path, [&answers](const RecordedRequest &) {
            return answers.size() > 1 ? answers.takeFirst() : answers.first();
        });
        const FakeResponse full = FakeResponse::json(c.answer);
        const FakeResponse failure = FakeResponse::text("Internal Server Error", 500);
        std::unique_ptr<ScreenController> controller = c.make(client);

        if (outcome == QLatin1String("success")) {
            answers = {full};
            controller->reload();
            waitUntilIdle(*controller);
            QCOMPARE(controller->loadState(), State::Ready);
            QCOMPARE(c.shown(*controller), c.answerShows);
        } else if (outcome == QLatin1String("failure before data")) {
            answers = {failure};
            controller->reload();
            waitUntilIdle(*controller);
            QCOMPARE(controller->loadState(), State::Failed);
            QCOMPARE(controller->errorKind(), ErrorKind::Server);
            QCOMPARE(c.shown(*controller), QStringList());
        } else if (outcome == QLatin1String("failure after data")) {
            answers = {full, failure};
            controller->reload();
            waitUntilIdle(*controller);
            controller->reload();
            waitUntilIdle(*controller);
            QCOMPARE(harness.server.requestCount(), 2);
            // What was shown stays; the failure is only told.
            QCOMPARE(controller->loadState(), State::Ready);
            QCOMPARE(controller->errorKind(), ErrorKind::Server);
            QCOMPARE(c.shown(*controller), c.answerShows);
        } else if (outcome == QLatin1String("retry after a failure")) {
            // One failure never hides what a later load brings.
            answers = {failure, full};
            controller->reload();
            waitUntilIdle(*controller);
            QCOMPARE(controller->loadState(), State::Failed);
            controller->reload();
            QCOMPARE(controller->loadState(), State::Loading);
            waitUntilIdle(*controller);
            QCOMPARE(controller->loadState(), State::Ready);
            QCOMPARE(controller->errorKind(), ErrorKind::None);
            QCOMPARE(c.shown(*controller), c.answerShows);
        } else if (outcome == QLatin1String("empty answer")) {
            if (!c.empty)
                QSKIP("this screen has no empty answer");
            answers = {FakeResponse::json(*c.empty)};
            controller->reload();
            waitUntilIdle(*controller);
            QCOMPARE(controller->loadState(), State::Empty);
            QCOMPARE(c.shown(*controller), QStringList());
        } else if (outcome == QLatin1String("overlapping loads")) {
            // The first load's answer comes last: the last to finish wins.
            answers = {FakeResponse::json(c.answer).withDelay(std::chrono::milliseconds(400)),
                       FakeResponse::json(c.other)};
            controller->reload();
            QVERIFY(harness.server.waitForRequests(1));
            controller->reload();
            QTRY_COMPARE(c.shown(*controller), c.otherShows);
            QVERIFY(controller->loading());
            waitUntilIdle(*controller);
            QCOMPARE(controller->loadState(), State::Ready);
            QCOMPARE(c.shown(*controller), c.answerShows);
        } else {
            answers = {FakeResponse::json(c.answer).withDelay(std::chrono::milliseconds(200))};
            controller->reload();
            QVERIFY(harness.server.waitForRequests(1));
            controller.reset();
            // The answer arrives for nobody.
            QTest::qWait(400);
        }
    }

    // The featured row is "continue-listening" exactly; other episode rows are tables.
    void homeRowKinds()
    {
        QCOMPARE(PodcastHomeController::episodeRowKind(QStringLiteral("continue-listening")), QStringLiteral("featured"));
        QCOMPARE(PodcastHomeController::episodeRowKind(QStringLiteral("Continue-Listening")), QStringLiteral("episodes"));
        QCOMPARE(PodcastHomeController::episodeRowKind(QStringLiteral("continue-listening-2")), QStringLiteral("episodes"));
    }

    // A refresh with the same rows refills them: the list of rows and each row's model stay.
    void homeRefreshKeepsTheRows()
    {
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("a-token"));
        harness.server.route("GET", QStringLiteral("/api/libraries/%1/personalized").arg(library),
                             FakeResponse::fixture(QStringLiteral("podcasts-home.json")));
        PodcastHomeController home([&client](QString id) { return client.getPodcastsHome(id); });
        home.setLibraryId(library);
        home.reload();
        waitUntilIdle(home);
        const QVariantList rows = home.rows();
        QSignalSpy rowsChanged(&home, &PodcastHomeController::rowsChanged);
        home.reload();
        waitUntilIdle(home);
        QCOMPARE(rowsChanged.size(), 0);
        QCOMPARE(home.rows(), rows);
        QCOMPARE(home.rows().first().toMap().value("label").toString(), QStringLiteral("Newest Episodes"));
    }

    // Another library starts each tab over: nothing of the old one is shown meanwhile, and an
    // answer for the old library that comes late is dropped.
    void libraryChangeStartsOver_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("home") << "home";
        QTest::newRow("latest") << "latest";
        QTest::newRow("library") << "library";
    }

    void libraryChangeStartsOver()
    {
        QFETCH(QString, screen);
        const ScreenCase c = screenCase(screen);
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("a-token"));
        harness.server.route("GET", c.path, FakeResponse::json(c.answer));
        std::unique_ptr<ScreenController> controller = c.make(client);
        controller->reload();
        waitUntilIdle(*controller);
        QCOMPARE(c.shown(*controller), c.answerShows);

        // The old library answers slowly, the new one not at all yet.
        const QString other = c.path;
        harness.server.route("GET", other, FakeResponse::json(c.answer).withDelay(std::chrono::milliseconds(300)));
        controller->reload();
        QVERIFY(harness.server.waitForRequests(2));
        const QString newPath = QString(c.path).replace(library, QStringLiteral("other-library"));
        harness.server.route("GET", newPath, FakeResponse::stall());
        QVERIFY(controller->setProperty("libraryId", QStringLiteral("other-library")));
        QCOMPARE(controller->loadState(), State::Loading);
        QCOMPARE(c.shown(*controller), QStringList());
        QVERIFY(harness.server.waitForRequests(3));
        QCOMPARE(harness.server.lastRequest().path, newPath);
        QTest::qWait(500);
        QCOMPARE(controller->loadState(), State::Loading);
        QCOMPARE(c.shown(*controller), QStringList());
    }

    // The page lists the first 15 that pass the filter; all episodes get every episode; the count
    // is the server's.
    void podcastPageListsFifteen()
    {
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("a-token"));
        harness.server.route("GET", QStringLiteral("/api/items/pod"), FakeResponse::json(podcastAnswer(QStringLiteral("pod"), 40)));
        EpisodeFilterSortMenu::storeFilter(Filter::all, QStringLiteral("pod"), *m_defaults);
        PodcastPageController page([&client](QString id) { return client.getEpisodes(id); }, *m_defaults);
        const PodcastPtr podcast = podcastItem(QStringLiteral("pod"), 3);
        page.setPodcast(podcast);
        QCOMPARE(page.episodeCount(), 3);
        QSignalSpy count(&page, &PodcastPageController::episodeCountChanged);
        page.reload();
        waitUntilIdle(page);
        QCOMPARE(page.episodes()->rowCount(), 15);
        QCOMPARE(idsOf(*page.episodes()).first(), QStringLiteral("e40"));
        QCOMPARE(idsOf(*page.episodes()).last(), QStringLiteral("e26"));
        QCOMPARE(page.matchingCount(), 40);
        QCOMPARE(page.allEpisodes().count(), 40);
        QCOMPARE(page.episodeCount(), 40);
        QCOMPARE(podcast->episodeCount(), 40);
        QCOMPARE(count.size(), 1);
    }

    // The page keeps the whole list: a filter chosen on the page applies at once (the list never
    // contradicts the label), and the list handed to all episodes holds every episode, the ones
    // the page's filter leaves out included.
    void podcastPageFiltersTheKeptList()
    {
        using Type = OfflineProgress::ProgressType;
        OfflineTest::makeProgress(QStringLiteral("p1"), QStringLiteral("pod"), QStringLiteral("e1"), Type::localSynced, 60, 60);
        OfflineTest::makeProgress(QStringLiteral("p2"), QStringLiteral("pod"), QStringLiteral("e2"), Type::localSynced, 30, 120);
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("a-token"));
        harness.server.route("GET", QStringLiteral("/api/items/pod"), FakeResponse::json(podcastAnswer(QStringLiteral("pod"), 3)));
        PodcastPageController page([&client](QString id) { return client.getEpisodes(id); }, *m_defaults);
        page.setPodcast(podcastItem(QStringLiteral("pod")));
        QVERIFY(!page.filterSort()->enableSort());
        page.reload();
        waitUntilIdle(page);
        // Unfinished, newest first; the count is every episode.
        QCOMPARE(idsOf(*page.episodes()), (QStringList{"e3", "e2"}));
        QCOMPARE(page.episodeCount(), 3);
        QCOMPARE(page.allEpisodes().count(), 3);

        page.filterSort()->chooseFilter(Filter::finished);
        QCOMPARE(idsOf(*page.episodes()), QStringList{"e1"});
        QCOMPARE(page.filterSort()->labelKey(), QStringLiteral("sort.finished"));
        QCOMPARE(EpisodeFilterSortMenu::storedFilter(QStringLiteral("pod"), *m_defaults), Filter::finished);
        QCOMPARE(harness.server.requestCount(), 1);

        // All episodes starts from every episode and applies its own (stored) choices.
        AllEpisodesController all(*m_defaults);
        all.setPodcastId(QStringLiteral("pod"));
        all.setEpisodes(page.allEpisodes());
        QCOMPARE(idsOf(*all.visibleEpisodes()), QStringList{"e1"});
        all.filterSort()->chooseFilter(Filter::all);
        QCOMPARE(idsOf(*all.visibleEpisodes()), (QStringList{"e3", "e2", "e1"}));
        all.filterSort()->chooseSortOrder(SortOrder::index);
        all.filterSort()->toggleAscending();
        QCOMPARE(idsOf(*all.visibleEpisodes()), (QStringList{"e3", "e2", "e1"}));

        // Back on the podcast page: the next load reads what all episodes stored.
        page.reload();
        QCOMPARE(idsOf(*page.episodes()), (QStringList{"e3", "e2", "e1"}));
        QCOMPARE(page.filterSort()->filter(), Filter::all);
        QCOMPARE(page.filterSort()->sortOrder(), SortOrder::index);
        waitUntilIdle(page);
        QCOMPARE(idsOf(*page.episodes()), (QStringList{"e3", "e2", "e1"}));
        // The page's own menu never writes the order.
        page.filterSort()->chooseSortOrder(SortOrder::name);
        QCOMPARE(EpisodeFilterSortMenu::storedSortOrder(QStringLiteral("pod"), *m_defaults), SortOrder::index);
    }

    // An empty podcast shows its (empty) list under the header: not an error, not a spinner.
    void podcastPageWithoutEpisodes()
    {
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("a-token"));
        harness.server.route("GET", QStringLiteral("/api/items/pod"), FakeResponse::json(podcastAnswer(QStringLiteral("pod"), 0)));
        PodcastPageController page([&client](QString id) { return client.getEpisodes(id); }, *m_defaults);
        page.setPodcast(podcastItem(QStringLiteral("pod"), 5));
        page.reload();
        waitUntilIdle(page);
        QCOMPARE(page.loadState(), State::Ready);
        QCOMPARE(page.episodes()->rowCount(), 0);
        QCOMPARE(page.episodeCount(), 0);
    }

    // The search over the handed-over list: lower-cased, blanks kept, accents kept, three places.
    void allEpisodesSearch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("empty query") << "Anything" << "" << "" << true;
        QTest::newRow("mixed case, through the sort name") << "The Show" << "" << "sHoW" << true;
        QTest::newRow("with the article, through the name") << "The Show" << "" << "the show" << true;
        QTest::newRow("through the description") << "Weekly" << "<p>A <b>show</b> of hands</p>" << "show" << true;
        QTest::newRow("markup is not searched") << "Weekly" << "<p>A <b>show</b> of hands</p>" << "<b>" << false;
        QTest::newRow("a trailing blank is part of the query") << "Show" << "" << "show " << false;
        QTest::newRow("a trailing blank found in the description") << "Show" << "<p>show time</p>" << "show " << true;
        QTest::newRow("accents matter") << "Café" << "" << "cafe" << false;
        QTest::newRow("composed and decomposed are one") << QString::fromUtf8("Cafe\u0301") << "" << "café" << true;
        QTest::newRow("no description") << "Weekly" << "" << "hands" << false;
        QTest::newRow("nothing matches") << "Weekly" << "<p>news</p>" << "sport" << false;
    }

    void allEpisodesSearch()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, query);
        QFETCH(bool, found);
        const Episode episode(QStringLiteral("e"), library, name, std::nullopt,
                              description.isEmpty() ? std::nullopt : std::optional(description), std::nullopt,
                              QStringList(), QDateTime(), std::nullopt, 0, 60, QStringLiteral("pod"),
                              QStringLiteral("Pod"), 1);
        QCOMPARE(AllEpisodesController::matchesQuery(episode, query), found);
    }

    // The list follows the query and the menu at once, and the stored settings each time the page
    // comes back on screen.
    void allEpisodesFollowsQueryAndSettings()
    {
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("a-token"));
        harness.server.route("GET", QStringLiteral("/api/items/pod"), FakeResponse::json(podcastAnswer(QStringLiteral("pod"), 12)));
        PodcastPageController page([&client](QString id) { return client.getEpisodes(id); }, *m_defaults);
        page.setPodcast(podcastItem(QStringLiteral("pod")));
        page.reload();
        waitUntilIdle(page);

        AllEpisodesController all(*m_defaults);
        all.setPodcastId(QStringLiteral("pod"));
        all.setEpisodes(page.allEpisodes());
        QCOMPARE(all.visibleEpisodes()->rowCount(), 12);
        all.setQuery(QStringLiteral("episode 1"));
        QCOMPARE(idsOf(*all.visibleEpisodes()), (QStringList{"e12", "e11", "e10", "e1"}));
        all.filterSort()->chooseSortOrder(SortOrder::name);
        all.filterSort()->toggleAscending();
        QCOMPARE(idsOf(*all.visibleEpisodes()), (QStringList{"e1", "e10", "e11", "e12"}));

        // Another page stored a filter meanwhile: it shows when this page comes back.
        EpisodeFilterSortMenu::storeFilter(Filter::finished, QStringLiteral("pod"), *m_defaults);
        QCOMPARE(all.visibleEpisodes()->rowCount(), 4);
        all.reloadStored();
        QCOMPARE(all.visibleEpisodes()->rowCount(), 0);

        // Nothing handed over: an empty list, with the menu and the search.
        AllEpisodesController none(*m_defaults);
        none.setPodcastId(QStringLiteral("pod"));
        none.setQuery(QStringLiteral("x"));
        QCOMPARE(none.visibleEpisodes()->rowCount(), 0);
    }

    // The context menu's preview: what the caller knows is never fetched; without an author and a
    // description the podcast is fetched as the content appears (again each time while the server
    // has neither); a failure leaves both absent; the texts are of the podcast shown, so an answer
    // for a podcast no longer shown is dropped.
    void contextMenuPreview()
    {
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("a-token"));
        harness.server.route("GET", QStringLiteral("/api/items/pod"),
                             FakeResponse::json(podcastAnswer(QStringLiteral("pod"), 1)).withDelay(std::chrono::milliseconds(150)));
        harness.server.route("GET", QStringLiteral("/api/items/bare"), FakeResponse::json(podcastAnswerWithoutTexts(QStringLiteral("bare"))));
        harness.server.route("GET", QStringLiteral("/api/items/gone"), FakeResponse::text("Not Found", 404));
        const auto asked = [&harness](const QString &id) {
            int count = 0;
            for (const RecordedRequest &request : harness.server.requests())
                count += request.path == QStringLiteral("/api/items/") + id;
            return count;
        };
        const auto settle = [](PodcastContextMenuModel &model) { QTRY_COMPARE(model.fetching(), 0); };
        PodcastContextMenuModel model(
            [&client](QString id) -> QCoro::Task<PodcastPtr> { co_return (co_await client.getPodcast(id)).first; },
            *m_defaults);

        // Handed in: shown as they are, nothing asked.
        harness.server.route("GET", QStringLiteral("/api/items/given"), FakeResponse::json(podcastAnswer(QStringLiteral("given"), 1)));
        model.show(QStringLiteral("given"), QStringLiteral("Someone"), QVariant());
        model.appeared();
        QCOMPARE(model.author(), QStringLiteral("Someone"));
        QVERIFY(!model.hasDescription());
        QCOMPARE(asked(QStringLiteral("given")), 0);

        // Only the id known: fetched once, and kept for that podcast.
        model.show(QStringLiteral("pod"), QVariant(), QVariant());
        QVERIFY(!model.hasAuthor());
        model.appeared();
        settle(model);
        QVERIFY(model.hasAuthor());
        QVERIFY(model.hasDescription());
        const QString author = model.author();
        model.show(QStringLiteral("pod"), QVariant(), QVariant());
        model.appeared();
        settle(model);
        QCOMPARE(model.author(), author);
        QCOMPARE(asked(QStringLiteral("pod")), 1);

        // A podcast whose record has neither is asked for at every appearance.
        model.show(QStringLiteral("bare"), QVariant(), QVariant());
        QVERIFY(!model.hasAuthor());
        model.appeared();
        settle(model);
        model.appeared();
        settle(model);
        QVERIFY(!model.hasAuthor() && !model.hasDescription());
        QCOMPARE(asked(QStringLiteral("bare")), 2);

        // A failure leaves both absent.
        model.show(QStringLiteral("gone"), QVariant(), QVariant());
        model.appeared();
        settle(model);
        QVERIFY(!model.hasAuthor() && !model.hasDescription());

        // The answer for a podcast no longer shown is not shown for the next one.
        model.show(QStringLiteral("other"), QVariant(), QVariant());
        model.show(QStringLiteral("pod"), QVariant(), QVariant());
        model.appeared();
        model.show(QStringLiteral("bare"), QVariant(), QVariant());
        settle(model);
        QCOMPARE(model.podcastId(), QStringLiteral("bare"));
        QVERIFY(!model.hasAuthor() && !model.hasDescription());
    }

    // The menu's filter and order are read from the stored settings each time it opens, and a
    // choice made there is stored for the podcast.
    void contextMenuReadsTheStoredChoicesWhenItOpens()
    {
        PodcastContextMenuModel model([](QString) -> QCoro::Task<PodcastPtr> { co_return PodcastPtr(); }, *m_defaults);
        model.show(QStringLiteral("pod"), QStringLiteral("A"), QVariant());
        model.opened();
        QVERIFY(model.filterSort()->enableSort());
        QCOMPARE(model.filterSort()->filter(), Filter::unfinished);
        EpisodeFilterSortMenu::storeFilter(Filter::finished, QStringLiteral("pod"), *m_defaults);
        EpisodeFilterSortMenu::storeSortOrder(SortOrder::duration, QStringLiteral("pod"), *m_defaults);
        model.opened();
        QCOMPARE(model.filterSort()->filter(), Filter::finished);
        QCOMPARE(model.filterSort()->sortOrder(), SortOrder::duration);
        model.filterSort()->chooseFilter(Filter::all);
        QCOMPARE(EpisodeFilterSortMenu::storedFilter(QStringLiteral("pod"), *m_defaults), Filter::all);
        // Another podcast's menu reads that podcast's own settings.
        model.show(QStringLiteral("pod-2"), QStringLiteral("B"), QVariant());
        model.opened();
        QCOMPARE(model.filterSort()->filter(), Filter::unfinished);
    }
};

QTEST_GUILESS_MAIN(PodcastControllersTest)
#include "tst_podcastcontrollers.moc"
