// The account sheet over the real offline store and a client of its own: the downloads overview
// and its reloads, the deletes, the sign-out and its order, the user name, the server and version
// rows; and the settings page over the defaults.

#include "App/Offline/AccountSheetModel.h"
#include "App/Offline/AppSettings.h"
#include "App/Shell/RootFlow.h"
#include "OfflineRecords.h"

#include "Base/Client/ClientHarness.h"
#include "Base/Model/Library.h"
#include "Platform/Localization.h"
#include "Platform/NotificationCenter.h"

#include <QSignalSpy>
#include <QTest>

using App::AccountSheetModel;
using TestSupport::FakeResponse;
using namespace OfflineRecords;

namespace {

using Role = App::DownloadOverviewModel::Role;

// The rows as "kind:name=status" ("busy" for a spinner).
QStringList rows(const AccountSheetModel &sheet)
{
    const auto *list = sheet.downloads();
    QStringList out;
    for (int row = 0; row < list->rowCount(); ++row) {
        // Every role is read through data(), the same way a view gets it.
        const auto value = [&](int role) { return list->data(list->index(row), role); };
        // Busy is asked first, so a row with a spinner never shows its status text here. A
        // finished single-track book reads "audiobook:Beta=1/1".
        out.append(value(ItemListModel::KindRole).toString() + QLatin1Char(':') + value(ItemListModel::NameRole).toString()
                   + QLatin1Char('=')
                   + (value(Role::BusyRole).toBool() ? QStringLiteral("busy") : value(Role::StatusTextRole).toString()));
    }
    return out;
}

} // namespace

// Each test fills the shared offline store, builds a sheet on a client from its own ClientHarness
// and looks at the rows or at the side effects. A Services member that is set replaces one
// operation of the sheet, to count calls, record their order or throw; with members left unset the
// sheet works on the real store.
class AccountSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Installed before any sheet exists, because the tests compare texts such as "Version ".
        Platform::Localization::install(*QCoreApplication::instance());
        // Done once, ahead of all records: tracks stored later with a download reference must not
        // be taken for leftovers of an earlier run.
        startDownloadManager();
    }
    // The store outlives a single test, so it is emptied before each one; otherwise rows and
    // counts would carry over.
    void init() { OfflineTest::clearStore(); }

    void overviewCountsAndOrdersTheDownloads()
    {
        ClientHarness harness;
        AccountSheetModel sheet(harness.make(QStringLiteral("secret-token")), {});
        // Before the first load, and with nothing downloaded: the empty row.
        QVERIFY(sheet.downloadsEmpty());
        // No status yet is a different state from a loaded status without entries, though
        // downloadsEmpty() is true for both.
        QVERIFY(!sheet.downloadStatus());
        sheet.loadDownloadStatus();
        QVERIFY(sheet.downloadStatus());
        QVERIFY(sheet.downloadsEmpty());

        storeAudiobook(QStringLiteral("b1"), QStringLiteral("alpha"), {true});          // one track under way
        storeAudiobook(QStringLiteral("b2"), QStringLiteral("Beta"), {false});         // one track in place
        storeAudiobook(QStringLiteral("b3"), QStringLiteral("Gamma"), {true, true});   // none of two in place
        // Two of the three tracks carry no download reference, which gives 2/3.
        storeAudiobook(QStringLiteral("b4"), QStringLiteral("Delta"), {false, true, false});
        const auto pod = storePodcast(QStringLiteral("p1"), QStringLiteral("Airwaves"));
        // The only episode is still running, so this podcast shows 0/1 and not a spinner.
        storeEpisode(QStringLiteral("e1"), QStringLiteral("One"), pod, true);
        const auto other = storePodcast(QStringLiteral("p2"), QStringLiteral("Zebra Talk"));
        storeEpisode(QStringLiteral("e2"), QStringLiteral("Two"), other, false);
        storeEpisode(QStringLiteral("e3"), QStringLiteral("Three"), other, true);

        sheet.loadDownloadStatus();
        QVERIFY(!sheet.downloadsEmpty());
        // Audiobooks first, each group by plain name (upper case first); only an audiobook of one
        // track under way shows a spinner, a podcast never does.
        QCOMPARE(rows(sheet), (QStringList{"audiobook:Beta=1/1", "audiobook:Delta=2/3", "audiobook:Gamma=0/2",
                                           "audiobook:alpha=busy", "podcast:Airwaves=0/1", "podcast:Zebra Talk=1/2"}));
        const auto *list = sheet.downloads();
        // Row 0 is Beta; the author is the default that storeAudiobook fills in.
        QCOMPARE(list->at(0).author(), QStringLiteral("Ada Writer"));
        QCOMPARE(list->data(list->index(0), Role::FinishedRole).toLongLong(), 1);
        QCOMPARE(list->data(list->index(0), Role::TotalRole).toLongLong(), 1);

        // A reload in which one count moved touches that row's counts only.
        QSignalSpy changes(list, &QAbstractItemModel::dataChanged);
        // Both spies are created after the first loads, so they see the coming reload alone.
        QSignalSpy resets(list, &QAbstractItemModel::modelReset);
        // Gamma had both tracks running. Clearing the reference of one marks it as finished, and
        // 0/2 becomes 1/2.
        OfflineManager::shared().getTracks(QStringLiteral("b3")).constFirst()->setDownloadReference(std::nullopt);
        sheet.loadDownloadStatus();
        QCOMPARE(rows(sheet).at(2), QStringLiteral("audiobook:Gamma=1/2"));
        // A reset would make an attached view rebuild all its rows, where a changed count needs
        // just one updated.
        QCOMPARE(resets.size(), 0);
        QVERIFY(!changes.isEmpty());
        // Arguments 0 and 1 of dataChanged are the first and last index of the range; row 2 in
        // both means the range covers Gamma only.
        QCOMPARE(changes.last().at(0).value<QModelIndex>().row(), 2);
        QCOMPARE(changes.last().at(1).value<QModelIndex>().row(), 2);
    }

    void failingOverviewEmptiesTheList()
    {
        storeAudiobook(QStringLiteral("b1"), QStringLiteral("Book"));
        ClientHarness harness;
        bool fail = false;
        AccountSheetModel::Services services;
        // The lambda captures `fail` by reference, so the sheet can be switched to failing after
        // it has loaded once.
        services.getDownloadStatus = [&] {
            if (fail)
                throw StoreError("the store is gone");
            return OfflineManager::shared().getDownloadStatus();
        };
        AccountSheetModel sheet(harness.make(), services);
        sheet.loadDownloadStatus();
        QCOMPARE(sheet.downloads()->rowCount(), 1);
        fail = true;
        sheet.loadDownloadStatus();
        // A failed load drops the earlier status, unlike a load from an empty store, which leaves
        // a status that is set.
        QVERIFY(!sheet.downloadStatus());
        QVERIFY(sheet.downloadsEmpty());
        QCOMPARE(sheet.downloads()->rowCount(), 0);
    }

    void deletesReachTheListThroughTheNotifications()
    {
        storeAudiobook(QStringLiteral("b1"), QStringLiteral("Book One"));
        storeAudiobook(QStringLiteral("b2"), QStringLiteral("Book Two"));
        const auto pod = storePodcast(QStringLiteral("p1"), QStringLiteral("Pod"));
        storeEpisode(QStringLiteral("e1"), QStringLiteral("One"), pod);
        storeEpisode(QStringLiteral("e2"), QStringLiteral("Two"), pod);
        const auto other = storePodcast(QStringLiteral("p2"), QStringLiteral("Other"));
        storeEpisode(QStringLiteral("e3"), QStringLiteral("Three"), other);

        ClientHarness harness;
        int loads = 0;
        AccountSheetModel::Services services;
        services.getDownloadStatus = [&] {
            // Counts the loads, so that the last step can tell one reload from several.
            ++loads;
            return OfflineManager::shared().getDownloadStatus();
        };
        AccountSheetModel sheet(harness.make(), services);
        sheet.loadDownloadStatus();
        // Two audiobooks and two podcasts; the three episodes have no rows of their own.
        QCOMPARE(sheet.downloads()->rowCount(), 4);

        // A swipe on an audiobook row: the row goes once the reload has run.
        QVERIFY(sheet.deleteDownload(QStringLiteral("b1")));
        // Still four rows, as the reload has not run when deleteDownload returns. It needs the
        // event loop, which the QTRY macro below keeps turning.
        QCOMPARE(sheet.downloads()->rowCount(), 4);
        QTRY_COMPARE(rows(sheet), (QStringList{"audiobook:Book Two=1/1", "podcast:Other=1/1", "podcast:Pod=2/2"}));

        // A swipe on a podcast row removes every episode of it.
        QVERIFY(sheet.deleteDownload(QStringLiteral("p1")));
        QTRY_COMPARE(rows(sheet), (QStringList{"audiobook:Book Two=1/1", "podcast:Other=1/1"}));
        // The tracks are stored under the episode id, not the podcast id, so they have to be
        // looked up there.
        QVERIFY(OfflineManager::shared().getTracks(QStringLiteral("e1")).isEmpty());

        // Everything: the notifications of one removal end in one reload, and the list is empty.
        const int before = loads;
        // Book Two and Other with its episode are still stored here, so more than one record goes
        // in this call.
        sheet.deleteDownloads();
        QTRY_VERIFY(sheet.downloadsEmpty());
        QCOMPARE(loads, before + 1);
        // The list is empty because a load succeeded with no entries; a failed load would have
        // left no status.
        QVERIFY(sheet.downloadStatus());
    }

    void podcastThatCannotBeListedKeepsTheSheetUsable()
    {
        ClientHarness harness;
        AccountSheetModel::Services services;
        // Only the podcast removal is replaced. The overview still loads from the real store and
        // lists the podcast.
        services.removePodcast = [](const QString &) { throw StoreError("the store is gone"); };
        AccountSheetModel sheet(harness.make(), services);
        storeEpisode(QStringLiteral("e1"), QStringLiteral("One"), storePodcast(QStringLiteral("p1"), QStringLiteral("Pod")));
        sheet.loadDownloadStatus();
        // The StoreError does not leave deleteDownload; the caller sees it as false.
        QVERIFY(!sheet.deleteDownload(QStringLiteral("p1")));
        // An id that is in no row is answered with false as well.
        QVERIFY(!sheet.deleteDownload(QStringLiteral("not-listed")));
    }

    void deletingTheCacheGoesBackToTheImport()
    {
        // One progress record is cached locally and one came from the server; deleting the cache
        // has to remove both kinds.
        OfflineTest::makeProgress(QStringLiteral("r1"), QStringLiteral("b1"), std::nullopt, OfflineProgress::ProgressType::localCached);
        OfflineTest::makeProgress(QStringLiteral("r2"), QStringLiteral("p1"), QStringLiteral("e1"), OfflineProgress::ProgressType::receivedFromServer);
        // Starts in the offline step, so sessionImport at the end can only come from
        // deleteCache(). The sheet is never handed this object.
        App::RootFlow root(App::RootFlow::Step::offline);
        ClientHarness harness;
        AccountSheetModel sheet(harness.make(QStringLiteral("secret-token")), {});
        sheet.deleteCache();
        QVERIFY(OfflineManager::shared().getProgressEntities().isEmpty());
        QCOMPARE(root.step(), App::RootFlow::Step::sessionImport);
    }

    void signingOutReportsFirstThenClearsAndEnds()
    {
        OfflineTest::makeProgress(QStringLiteral("r1"), QStringLiteral("b1"), std::nullopt, OfflineProgress::ProgressType::localCached);
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("secret-token"));
        // The token is put into the credential store separately, so that its removal there can be
        // checked apart from the client's own copy.
        harness.credentials.write(QStringLiteral("token"), QStringLiteral("secret-token"));
        QStringList steps;
        AccountSheetModel::Services services;
        services.prepareForQuit = [&] {
            // The closing report needs the token and writes the position into a local record.
            steps.append(QStringLiteral("report"));
            // At the time of the report the token must still be there and no exit may have been
            // asked for.
            QVERIFY(client.token().has_value());
            QVERIFY(!harness.exitStatus);
            // This adds a record for b2 in the middle of the sign-out. If the deletion ran before
            // the report, that record would survive and the check for an empty store below would
            // fail.
            OfflineManager::shared().updateProgressEntity(QStringLiteral("b2"), std::nullopt, 40, 100, true);
        };
        services.deleteProgressEntities = [&] {
            steps.append(QStringLiteral("delete"));
            OfflineManager::shared().deleteProgressEntities();
        };
        AccountSheetModel sheet(client, services);
        sheet.logout();
        QCOMPARE(steps, (QStringList{"report", "delete"}));
        // No record of this account is left for the next one to push.
        QVERIFY(OfflineManager::shared().getProgressEntities().isEmpty());
        // The exit status is empty until an exit is asked for, so this shows both that it was
        // asked for and that it was 0.
        QCOMPARE(harness.exitStatus, std::optional<int>(0));
        QVERIFY(!client.token());
        // Gone from the keyring as well, not only from memory: the next start signs in anew.
        QCOMPARE(harness.credentials.read(QStringLiteral("token")), std::nullopt);
        // Without a persistent store, the missing token above would say nothing about the next
        // start.
        QVERIFY(harness.credentials.isPersistent());
    }

    void usernameLoadsAndAFailureKeepsTheSpinner()
    {
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("secret-token"));
        // The route handle is kept so that the refusal can be taken away later in the test.
        const auto refused = harness.server.route("POST", QStringLiteral("/api/authorize"), FakeResponse::text("Unauthorized", 401));
        AccountSheetModel sheet(client, {});
        QSignalSpy changed(&sheet, &AccountSheetModel::usernameChanged);
        sheet.loadUsername();
        // The one line logged by the harness marks the refused request as finished; there is no
        // signal from the sheet to wait for.
        QTRY_COMPARE(harness.lines.size(), 1);
        // Leaves time for a late usernameChanged, which the count of 0 below would then catch.
        QTest::qWait(20);
        QVERIFY(!sheet.hasUsername());
        QCOMPARE(changed.count(), 0);

        // The refusal is removed before the new route is added for the same path, so the second
        // request cannot meet it again.
        harness.server.removeRoute(refused);
        harness.server.route("POST", QStringLiteral("/api/authorize"), FakeResponse::fixture(QStringLiteral("authorize.json")));
        // Loading again on the same sheet must work: an earlier failure may not block a later try.
        sheet.loadUsername();
        QTRY_VERIFY2(sheet.hasUsername(), qPrintable(harness.lines.join(QLatin1Char('\n'))));
        QCOMPARE(sheet.username(), QStringLiteral("root"));
    }

    void sheetGoneBeforeTheNameArrives()
    {
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("secret-token"));
        harness.server.route("POST", QStringLiteral("/api/authorize"),
                             FakeResponse::fixture(QStringLiteral("authorize.json")).withDelay(std::chrono::milliseconds(50)));
        // Held by pointer so that it can be destroyed while its request is under way. Services is
        // spelled out because make_unique cannot deduce a type from bare braces.
        auto sheet = std::make_unique<AccountSheetModel>(client, AccountSheetModel::Services{});
        sheet->loadUsername();
        // The answer is held back for 50 ms, so the sheet is gone before it can arrive.
        sheet.reset();
        // The request still reaches the server, which shows that an answer is really on its way to
        // a sheet that no longer exists.
        QTRY_COMPARE(harness.server.requests().size(), 1);
        // Waits past the 50 ms delay, so the answer is handled within this test. There is no value
        // to compare: the test passes if nothing touches the destroyed sheet.
        QTest::qWait(100);
    }

    void serverAndVersionRows()
    {
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("secret-token"));
        AccountSheetModel sheet(client, {});
        QCOMPARE(sheet.serverText(), harness.server.url().toString());
        // The row is visible on screen, so the token must not be part of its text.
        QVERIFY(!sheet.serverText().contains(QStringLiteral("secret-token")));
        QVERIFY(sheet.versionText().startsWith(QStringLiteral("Version ") + client.clientVersion()));
        QVERIFY(sheet.versionText().contains(QStringLiteral("(") + client.clientBuild() + QStringLiteral(")")));

        // A client with a token but no server address; the row must still have some text to show.
        AudiobookshelfClient without(std::nullopt, QStringLiteral("secret-token"), harness.services());
        AccountSheetModel none(without, {});
        QVERIFY(!none.serverText().isEmpty());
        QVERIFY(!none.serverText().contains(QStringLiteral("secret-token")));
    }

    void settingsReadAndWriteTheDefaults()
    {
        QTemporaryDir dir;
        // Uses a file of its own, so the standard defaults are neither read nor changed. The
        // directory is declared first and so outlives the object that writes into it.
        Platform::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
        App::AppSettings settings(defaults);
        // Unset intervals read as the player's 30 seconds, unset switches as off.
        QCOMPARE(settings.skipForwardsInterval(), 30);
        QCOMPARE(settings.skipBackwardsInterval(), 30);
        QVERIFY(!settings.enableChapterTrack());

        QSignalSpy changed(&settings, &App::AppSettings::changed);
        settings.setSkipForwardsInterval(45);
        settings.setSkipBackwardsInterval(10);
        settings.setEnableChapterTrack(true);
        settings.setDeleteFinishedDownloads(true);
        settings.setDisableDiscoverRow(true);
        settings.setShowAuthorsRow(true);
        QCOMPARE(defaults.integer(QStringLiteral("skipForwardsInterval")), 45);
        QCOMPARE(defaults.integer(QStringLiteral("skipBackwardsInterval")), 10);
        // The key doubles as the failure message, so a failing switch is named.
        for (const char *key : {"enableChapterTrack", "deleteFinishedDownloads", "disableDiscoverRow", "showAuthorsRow"})
            QVERIFY2(defaults.boolean(QString::fromLatin1(key)), key);
        // Six setters were called with values that differ from the unset ones. More signals than
        // that are allowed, fewer are not.
        QVERIFY(changed.count() >= 6);

        // A step that is not offered is not stored.
        settings.setSkipForwardsInterval(-5);
        settings.setSkipForwardsInterval(100000);
        QCOMPARE(defaults.integer(QStringLiteral("skipForwardsInterval")), 45);
        // A change made elsewhere reaches the page.
        const int before = changed.count();
        // Written to the defaults directly and not through the settings object. The signal has to
        // come at once, as no event loop runs before the count is compared.
        defaults.setInteger(QStringLiteral("skipBackwardsInterval"), 60);
        QCOMPARE(changed.count(), before + 1);
        QCOMPARE(settings.skipBackwardsInterval(), 60);
    }
};

// Runs with a QCoreApplication, so no display is needed; the tests touch models and never a
// window.
QTEST_GUILESS_MAIN(AccountSheetTest)
#include "tst_accountsheet.moc"
