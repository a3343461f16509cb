// The now-playing view models against the real player (null audio output, downloaded WAV files):
// the mini player bar and the room it takes, the controls and their drag, the sleep-timer and
// speed menus and the chapter sheet.

#include "App/NowPlaying/ChapterSheetModel.h"
#include "App/NowPlaying/NowPlayingBarModel.h"
#include "App/NowPlaying/NowPlayingControlsModel.h"
#include "App/NowPlaying/SleepTimerMenuModel.h"
#include "Base/Model/DurationFormatting.h"
#include "Platform/Localization.h"
#include "Playback/AudioPlayer.h"
#include "Playback/PlaybackFixture.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace App;
using PlaybackTest::Chapter;
using PlaybackTest::Track;

namespace {

// Turns the fixture's tracks into the player's own type, with the same codec, MIME type and suffix
// for all. The path names item `x` whatever book is played; the sound comes from the files that
// `initTestCase()` stores as a download.
QList<PlayableItem::AudioTrack> audioTracks(const QList<Track> &tracks)
{
    QList<PlayableItem::AudioTrack> out;
    for (const Track &track : tracks)
        out.append({track.index, track.offset, track.duration, QStringLiteral("pcm_s16le"), QStringLiteral("audio/wav"),
                    QStringLiteral("/api/items/x/file/%1").arg(track.index), QStringLiteral(".wav")});
    return out;
}

// Ids are handed out in list order from 0, so they match the row numbers used by the chapter sheet
// test.
QList<PlayableItem::Chapter> chapterList(const QList<Chapter> &chapters)
{
    QList<PlayableItem::Chapter> out;
    int id = 0;
    for (const Chapter &chapter : chapters)
        out.append({id++, chapter.start, chapter.end, chapter.title});
    return out;
}

// Everything except the series is fixed, so the caption rows differ only in what they test.
AudiobookPtr bookWithSeries(Audiobook::ReducedSeries series)
{
    return std::make_shared<Audiobook>(QStringLiteral("b"), QStringLiteral("lib"), QStringLiteral("Book"), std::nullopt,
                                       std::nullopt, std::nullopt, QStringList(), QDateTime(), std::nullopt, 0, 9,
                                       std::nullopt, std::move(series), false, false);
}

} // namespace

// All tests share one player and one set of defaults. `init()` restores the defaults before each
// test and each data row, and `cleanup()` empties the player after it, so a test may change both
// without putting them back.
class TestNowPlaying : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void barFollowsThePlayer();
    void barFollowsThePlayersOwnState();
    void barSkipIntervalFollowsTheDefaults();
    void captionLine_data();
    void captionLine();
    void controlsFollowTheChapterAndSeekOnRelease();
    void controlsWithoutChapterCoverTheWholeItem();
    void sleepTimerMenu();
    void sleepTimerAdjustments_data();
    void sleepTimerAdjustments();
    void speedText_data();
    void speedText();
    void speedSelectorGoesThroughThePlayer();
    void chapterSheet();
    void chaptersView();

private:
    QString media(const QString &name) const { return m_dir.filePath(name); }
    // Index, offset, duration and file: three tracks of 3 s that follow each other without a gap.
    // Track 1 therefore covers 3 to 6 and the book lasts 9 s.
    QList<Track> bookTracks() const
    {
        return {{0, 0, 3, media(QStringLiteral("a.wav"))},
                {1, 3, 3, media(QStringLiteral("b.wav"))},
                {2, 6, 3, media(QStringLiteral("c.wav"))}};
    }
    // Starts the downloaded three-track book (three chapters of 3 s) paused at `start`.
    void startBook(double start, bool withChapters = true)
    {
        // Must be the id under which `initTestCase()` stored the download.
        const QString id = QStringLiteral("book-np");
        auto &player = AudioPlayer::shared();
        player.startPlayback(PlaybackTest::audiobook(id), audioTracks(bookTracks()),
                             withChapters ? chapterList({{0, 3, QStringLiteral("One")},
                                                         {3, 6, QStringLiteral("Two")},
                                                         {6, 9, QStringLiteral("Three")}})
                                          : QList<PlayableItem::Chapter>(),
                             start, nullptr);
        // Playback is started and then paused at once, so the position stands still and the tests
        // can compare it.
        player.setPlaying(false);
        // The position means something only once the queue has been rebuilt. These waits return
        // from the helper alone, so after a timeout the calling test still runs on, already marked
        // as failed.
        QTRY_VERIFY(!player.rebuildPending());
        QTRY_VERIFY2(std::abs(player.getCurrentTime() - start) < 0.05,
                     qPrintable(QStringLiteral("at %1, playing %2, track %3, queue %4")
                                    .arg(player.getCurrentTime())
                                    .arg(player.playing())
                                    .arg(player.activeAudioTrackIndex().value_or(-1))
                                    .arg(player.queuePlayer().items().size())));
        // Sets the active chapter for the new position right away instead of leaving it to the
        // player's own updates. With a start at 4 that is "Two", from 3 to 6.
        player.updateChapterIndex();
        QCoreApplication::processEvents();
    }

    // Holds the WAV files and removes them when the test object goes.
    QTemporaryDir m_dir;
};

void TestNowPlaying::initTestCase()
{
    Platform::Localization::install(*QCoreApplication::instance());
    QVERIFY(m_dir.isValid());
    auto &defaults = Platform::UserDefaults::standard();
    // Has to be set before anything creates the shared player, which the bar at the end of this
    // function does.
    defaults.setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
    // Both intervals are removed so that the check at the end sees the value the player stores
    // itself, not one left by an earlier run.
    defaults.remove(QStringLiteral("skipForwardsInterval"));
    defaults.remove(QStringLiteral("skipBackwardsInterval"));
    defaults.setBoolean(QStringLiteral("enableChapterTrack"), true);
    // The first element fixes the type of the list; the plain braces after it are converted to the
    // same pair.
    for (const auto &[name, tone] : {std::pair{"a.wav", 300}, {"b.wav", 500}, {"c.wav", 700}})
        QVERIFY(PlaybackTest::makeTone(media(QString::fromLatin1(name)), 3, tone));
    // Comes after the tones, since the download refers to the files just written.
    PlaybackTest::storeDownload(QStringLiteral("book-np"), bookTracks(), OfflineTrack::ParentType::audiobook);

    // On a fresh installation the first bar finds the 30 that the player's creation stores.
    NowPlayingBarModel bar;
    QCOMPARE(bar.skipForwardsInterval(), 30);
    QCOMPARE(bar.skipForwardSymbol(), QStringLiteral("goforward.30"));
}

void TestNowPlaying::init()
{
    auto &defaults = Platform::UserDefaults::standard();
    defaults.setInteger(QStringLiteral("skipForwardsInterval"), 30);
    defaults.setInteger(QStringLiteral("skipBackwardsInterval"), 30);
    defaults.setBoolean(QStringLiteral("enableChapterTrack"), true);
}

void TestNowPlaying::cleanup()
{
    auto &player = AudioPlayer::shared();
    player.setSleepTimer(std::nullopt);
    player.setPlaybackRate(1);
    // Some tests end with the item played out or never start one, so there may be nothing to stop.
    if (player.item())
        player.stopPlayback();
    // The item goes away with a delay; without the wait the next test could begin with the old
    // book still loaded.
    QTRY_VERIFY(!player.item());
    QCoreApplication::processEvents();
}

void TestNowPlaying::barFollowsThePlayer()
{
    // Both models exist before anything plays, so they have to learn of the item from the player's
    // changes.
    NowPlayingBarModel bar;
    NowPlayingBarSafeAreaModel room;
    QVERIFY(!bar.hasItem());
    QCOMPARE(room.bottomPadding(), 0);
    // Without an item the bar's actions do nothing.
    PlaybackTest::NotificationCounter playPause(AudioPlayer::playPauseNotification);
    bar.togglePlaying();
    bar.toggleNowPlayingSheet();
    QCoreApplication::processEvents();
    // Without an item the tap must not even reach the player, which would post this notification.
    QCOMPARE(playPause.count, 0);
    QVERIFY(!bar.nowPlayingSheetPresented());

    startBook(4);
    QTRY_VERIFY(bar.hasItem());
    QCOMPARE(bar.item().name(), QStringLiteral("The Long Book"));
    QVERIFY(room.isVisible());
    QCOMPARE(room.bottomPadding(), 75);
    // A screen that appears while an item plays starts with the room.
    QCOMPARE(NowPlayingBarSafeAreaModel().bottomPadding(), 75);

    // Each bar has its own presented flag.
    NowPlayingBarModel otherTab;
    bar.toggleNowPlayingSheet();
    QVERIFY(bar.nowPlayingSheetPresented());
    QVERIFY(!otherTab.nowPlayingSheetPresented());

    // Skip forward is whole-item: 4 + 30 is past the end, so the item plays out and stops.
    bar.skipForward();
    QTRY_VERIFY(!bar.hasItem());
    // The flag falls together with the item, so the sheet does not reopen by itself with the next
    // book.
    QVERIFY(!bar.nowPlayingSheetPresented());
    QCOMPARE(room.bottomPadding(), 0);

    startBook(1);
    QTRY_VERIFY(bar.hasItem());
    // The same bar has to use the new interval: 1 + 2 gives 3, inside the book, where 30 would
    // have ended it.
    Platform::UserDefaults::standard().setInteger(QStringLiteral("skipForwardsInterval"), 2);
    bar.skipForward();
    QTRY_VERIFY(std::abs(AudioPlayer::shared().getCurrentTime() - 3) < 0.05);
    bar.stopPlayback();
    QTRY_VERIFY(!bar.hasItem());
}

void TestNowPlaying::barFollowsThePlayersOwnState()
{
    startBook(0);
    NowPlayingBarModel bar;
    QVERIFY(!bar.playing());
    QCOMPARE(bar.playPauseSymbol(), QStringLiteral("play.fill"));
    QSignalSpy playingChanges(&bar, &NowPlayingBarModel::playingChanged);
    auto &player = AudioPlayer::shared();
    // The bar keeps no copy of its own: it shows (and its tap inverts) what the player does.
    player.setPlaying(true);
    // Read without running the event loop, so the bar must answer from the player directly and not
    // after a delayed update.
    QVERIFY(bar.playing());
    QCOMPARE(playingChanges.size(), 1);
    QCOMPARE(bar.playPauseSymbol(), QStringLiteral("pause.fill"));
    bar.togglePlaying();
    QVERIFY(!player.playing());
    QVERIFY(!bar.playing());
    // One signal per change, two in all: a tap must not be reported once by the bar and once more
    // by the player.
    QCOMPARE(playingChanges.size(), 2);
}

void TestNowPlaying::barSkipIntervalFollowsTheDefaults()
{
    NowPlayingBarModel bar;
    NowPlayingControlsModel controls;
    QSignalSpy spy(&bar, &NowPlayingBarModel::skipForwardsIntervalChanged);
    auto &defaults = Platform::UserDefaults::standard();
    defaults.setInteger(QStringLiteral("skipForwardsInterval"), 15);
    defaults.setInteger(QStringLiteral("skipBackwardsInterval"), 10);
    // Changes of the defaults may arrive late, hence the wait. The lines after it read the
    // controls without one, so both models have to be up to date by the same time.
    QTRY_COMPARE(bar.skipForwardSymbol(), QStringLiteral("goforward.15"));
    // Only a lower bound, since two defaults were written and the number of signals is not part of
    // the rule.
    QVERIFY(spy.count() >= 1);
    QCOMPARE(controls.skipForwardSymbol(), QStringLiteral("goforward.15"));
    QCOMPARE(controls.skipBackwardSymbol(), QStringLiteral("gobackward.10"));
}

void TestNowPlaying::captionLine_data()
{
    QTest::addColumn<ItemPtr>("item");
    QTest::addColumn<QString>("caption");
    // The series as listed comes first: "Series #2" is shown although the plain name "Series" is
    // there too. The next row leaves it out and falls back to the name.
    QTest::newRow("audiobook, series as listed")
        << ItemPtr(bookWithSeries({QStringLiteral("s"), QStringLiteral("Series"), QStringLiteral("Series #2")}))
        << QStringLiteral("Series #2");
    QTest::newRow("audiobook, series name only")
        << ItemPtr(bookWithSeries({QStringLiteral("s"), QStringLiteral("Series"), std::nullopt})) << QStringLiteral("Series");
    QTest::newRow("audiobook without series names") << ItemPtr(bookWithSeries({})) << QString();
    QTest::newRow("episode without release date") << ItemPtr(PlaybackTest::episode(QStringLiteral("e"), QStringLiteral("p")))
                                                  << QString();
    // A null item has to give an empty caption, since the bar can ask while nothing plays.
    QTest::newRow("no item") << ItemPtr() << QString();
}

void TestNowPlaying::captionLine()
{
    QFETCH(ItemPtr, item);
    QFETCH(QString, caption);
    QCOMPARE(NowPlayingBarModel::captionLineOf(item), caption);
}

void TestNowPlaying::controlsFollowTheChapterAndSeekOnRelease()
{
    startBook(4);
    auto &player = AudioPlayer::shared();
    QVERIFY(player.getChapter().has_value());
    NowPlayingControlsModel controls;
    // With chapter tracking on, all values refer to the active chapter "Two" (3 to 6): length 3,
    // and position 4 is 1 s into it, a third of the bar.
    QCOMPARE(controls.duration(), 3.0);
    QVERIFY(std::abs(controls.currentTime() - 1) < 0.05);
    // The position may be off by 0.05 s, which is about 1.7 percent of a 3 s chapter, so the
    // tolerance is 2.
    QVERIFY(std::abs(controls.playedPercentage() - 100.0 / 3) < 2);
    QCOMPARE(controls.middleText(), QStringLiteral("Two"));
    QCOMPARE(controls.durationText(), formatHoursMinutesSeconds(3, true, false));

    // While the bar is dragged a tick only refreshes the buffering flag.
    controls.setPlayedPercentage(50);
    controls.setDragging(true);
    const double elapsedBefore = controls.currentTime();
    // Moves the player into another chapter while the bar is held, so that a tick which wrongly
    // updated the controls would have new values to show.
    player.seek(7.5, false);
    QTRY_VERIFY(std::abs(player.getCurrentTime() - 7.5) < 0.05);
    player.tick();
    QCoreApplication::processEvents();
    QCOMPARE(controls.currentTime(), elapsedBefore);
    QCOMPARE(controls.playedPercentage(), 50.0);
    // While dragging, the middle shows the time left instead of the chapter's title: half of 3 s
    // leaves 1.5.
    QCOMPARE(controls.middleText(), NowPlayingControlsModel::timeLeftText(1.5));
    QVERIFY(controls.middleText().endsWith(QStringLiteral(" left")));

    // Release: the drag position is a time within the player's active chapter ("Two" again).
    player.seek(4, false);
    QTRY_VERIFY(std::abs(player.getCurrentTime() - 4) < 0.05);
    // Makes "Two" active again after the visit to "Three". With the old chapter the release would
    // be counted from 6 and land at 7.5.
    player.updateChapterIndex();
    // Letting go does not seek by itself; the call after it does. The dragged 50 percent must
    // survive until then: 3 + 0.5 × 3 = 4.5.
    controls.setDragging(false);
    controls.seekToPlayedPercentage();
    QTRY_VERIFY(std::abs(player.getCurrentTime() - 4.5) < 0.05);
    player.tick();
    QTRY_VERIFY(std::abs(controls.currentTime() - 1.5) < 0.05);
    QVERIFY(std::abs(controls.playedPercentage() - 50) < 2);

    // Skip back within the first seconds of the item goes to 0.
    controls.skipBackwards();
    // 4.5 − 30 is below zero and is held at the item's start, not at the start of the chapter.
    QTRY_VERIFY(player.getCurrentTime() < 0.05);
    // The play button toggles the player's own state.
    controls.togglePlaying();
    QVERIFY(player.playing());
    controls.togglePlaying();
    QVERIFY(!player.playing());
}

void TestNowPlaying::controlsWithoutChapterCoverTheWholeItem()
{
    // The book still has its chapters; only this setting makes the controls ignore them. It is
    // written before the start so that no chapter is taken up first.
    Platform::UserDefaults::standard().setBoolean(QStringLiteral("enableChapterTrack"), false);
    startBook(4.5);
    NowPlayingControlsModel controls;
    QCOMPARE(controls.duration(), 9.0);
    // 4.5 of 9 s. The 0.05 s of tolerance in the position is about 0.6 percent here, so 1 is
    // enough.
    QVERIFY(std::abs(controls.playedPercentage() - 50) < 1);
    QCOMPARE(controls.middleText(), NowPlayingControlsModel::timeLeftText(9 - controls.currentTime()));
    // Dragged to the far right: the item's end, where the player stops.
    controls.setPlayedPercentage(100);
    // 100 percent is 9 s, exactly the item's end, so the seek ends playback instead of leaving the
    // player paused there.
    controls.seekToPlayedPercentage();
    QTRY_VERIFY(!AudioPlayer::shared().item());
    // A length of 0 draws an empty bar instead of an undefined ratio.
    NowPlayingControlsModel idle;
    QCOMPARE(idle.duration(), 0.0);
    QCOMPARE(idle.playedPercentage(), 0.0);
}

void TestNowPlaying::sleepTimerMenu()
{
    auto &player = AudioPlayer::shared();
    SleepTimerMenuModel menu;
    QVERIFY(!menu.running());
    QVERIFY(menu.faceText().isEmpty());

    // No active chapter (nothing plays): the seven minute options and nothing else.
    menu.buildMenu();
    QCOMPARE(menu.menu().size(), size_t(7));
    QCOMPARE(menu.menu().front().text, QStringLiteral("120 minutes"));
    QCOMPARE(menu.menu().back().text, QStringLiteral("5 minutes"));
    // With no chapter to offer there must be no divider either, or the menu would end in a loose
    // line.
    for (size_t i = 0; i < menu.menu().size(); ++i)
        QVERIFY(!menu.menu()[i].divider);
    // Entries run from long to short, so index 6 is the last, 5 minutes, which is 300 s.
    menu.trigger(6);
    QCOMPARE(player.remainingSleepTimerTime(), std::optional<double>(300));
    // The player has the timer at once, while the menu's running state may follow with its next
    // update.
    QTRY_VERIFY(menu.running());
    QCOMPARE(menu.remainingSleepTimerTime(), std::optional<double>(300));
    QCOMPARE(menu.faceText(), formatMinutesOrClock(300));
    menu.buildMenu();
    // A running timer replaces the list of minutes with four entries for changing it. The indices
    // mean something else now, so the menu must be rebuilt before the next `trigger()`.
    QCOMPARE(menu.entries().size(), 4);
    menu.trigger(3); // clear
    QTRY_VERIFY(!menu.running());

    // With an active chapter: a divider, then the time left in the chapter, read at the tap.
    startBook(4);
    menu.buildMenu();
    // Seven minute options, the divider at index 7 and the chapter entry at index 8.
    QCOMPARE(menu.menu().size(), size_t(9));
    QVERIFY(menu.menu()[7].divider);
    QCOMPARE(menu.menu()[8].text, qtTrId("sleep.chapter"));
    menu.trigger(7); // a divider does nothing
    QVERIFY(!player.remainingSleepTimerTime());
    // The menu was built at 4, with 2 s left in "Two". Moving to 5 before the tap leaves 1 s, so a
    // value stored while building would be found out.
    player.seek(5, false);
    QTRY_VERIFY(std::abs(player.getCurrentTime() - 5) < 0.05);
    menu.trigger(8);
    QVERIFY(player.remainingSleepTimerTime());
    QVERIFY(std::abs(*player.remainingSleepTimerTime() - 1) < 0.05);
    // While paused the face keeps its value.
    player.tick();
    QCoreApplication::processEvents();
    QVERIFY(std::abs(*menu.remainingSleepTimerTime() - 1) < 0.05);
    // A chapter jump lands on the chapter's exact start: the whole chapter is left, not nothing.
    player.seek(3, false);
    QTRY_COMPARE(player.getCurrentTime(), 3.0);
    menu.trigger(8);
    QCOMPARE(player.remainingSleepTimerTime(), std::optional<double>(3));
}

// `entry` is an index into the menu of a running timer: 0 adds a minute, 1 takes one away, 3
// clears. An empty `result` means that no timer is left.
void TestNowPlaying::sleepTimerAdjustments_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("entry");
    QTest::addColumn<std::optional<double>>("result");
    QTest::newRow("increase has no bound") << 7260.0 << 0 << std::optional<double>(7320);
    // 61 − 60 leaves 1, still a timer. The next row is the boundary: 60 − 60 is 0, which clears it
    // rather than leaving a timer that is already over.
    QTest::newRow("decrease from 61 leaves 1") << 61.0 << 1 << std::optional<double>(1);
    QTest::newRow("decrease from exactly 60 clears") << 60.0 << 1 << std::optional<double>();
    QTest::newRow("decrease below a minute clears") << 20.0 << 1 << std::optional<double>();
    QTest::newRow("clear") << 900.0 << 3 << std::optional<double>();
}

void TestNowPlaying::sleepTimerAdjustments()
{
    QFETCH(double, start);
    QFETCH(int, entry);
    QFETCH(std::optional<double>, result);
    SleepTimerMenuModel menu;
    // The timer has to run before the menu is built, or the entries would be the minute options.
    AudioPlayer::shared().setSleepTimer(start);
    menu.buildMenu();
    menu.trigger(entry);
    QCOMPARE(AudioPlayer::shared().remainingSleepTimerTime(), result);
    // Compared at once, without a pass of the event loop, so the menu and the player may not
    // differ even for a moment.
    QCOMPARE(menu.remainingSleepTimerTime(), result);
}

void TestNowPlaying::speedText_data()
{
    QTest::addColumn<float>("speed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("next");
    QTest::newRow("1") << 1.f << QStringLiteral("1x") << 1.25f;
    QTest::newRow("2 wraps") << 2.f << QStringLiteral("2x") << 0.25f;
    QTest::newRow("1.75 reaches 2") << 1.75f << QStringLiteral("1.75x") << 2.f;
    QTest::newRow("0.5") << 0.5f << QStringLiteral("0.5x") << 0.75f;
    // The step is added to the speed as it is, not to the nearest listed one: 1.1 + 0.25 = 1.35.
    QTest::newRow("off the grid") << 1.1f << QStringLiteral("1.1x") << 1.35f;
    // 1.9 + 0.25 = 2.15 is above 2, so it goes back to the lowest speed; 1.75 + 0.25 is exactly 2
    // and still allowed.
    QTest::newRow("1.9 wraps") << 1.9f << QStringLiteral("1.9x") << 0.25f;
    // Only listed whole speeds lose their fraction, as in "1x" and "2x"; 3 is outside the list and
    // is written as "3.0x".
    QTest::newRow("whole number keeps its fraction") << 3.f << QStringLiteral("3.0x") << 0.25f;
}

void TestNowPlaying::speedText()
{
    QFETCH(float, speed);
    QFETCH(QString, text);
    QFETCH(float, next);
    QCOMPARE(PlaybackSpeedModel::speedText(speed), text);
    // `QCOMPARE` compares floats with a small tolerance, which sums such as 1.1 + 0.25 need.
    QCOMPARE(PlaybackSpeedModel::nextSpeed(speed), next);
}

void TestNowPlaying::speedSelectorGoesThroughThePlayer()
{
    PlaybackSpeedModel speed;
    QCOMPARE(speed.entries(), (QStringList{QStringLiteral("0.25x"), QStringLiteral("0.5x"), QStringLiteral("0.75x"),
                                           QStringLiteral("1x"), QStringLiteral("1.25x"), QStringLiteral("1.5x"),
                                           QStringLiteral("1.75x"), QStringLiteral("2x")}));
    QSignalSpy spy(&speed, &PlaybackSpeedModel::currentSpeedChanged);
    PlaybackTest::NotificationCounter rateChanged(AudioPlayer::rateChangedNotification);
    // Starts from 1, the rate `cleanup()` restores after each test, so one step gives 1.25.
    speed.step();
    QCOMPARE(AudioPlayer::shared().getPlaybackRate(), 1.25f);
    QCOMPARE(speed.faceText(), QStringLiteral("1.25x"));
    // Index 6 of the entries above, 1.75x.
    speed.choose(6);
    QCOMPARE(speed.currentSpeed(), 1.75f);
    // Choosing the current rate still goes to the player, which posts its notification again;
    // the face, which did not change, is not told.
    speed.choose(6);
    // One for the step and one for each of the two choices; the spy on the face misses the
    // repeated one and stands at 2.
    QCOMPARE(rateChanged.count, 3);
    QCOMPARE(spy.count(), 2);
    // A rate set elsewhere shows up the same way.
    AudioPlayer::shared().setPlaybackRate(0.5f);
    QCOMPARE(speed.faceText(), QStringLiteral("0.5x"));
}

void TestNowPlaying::chapterSheet()
{
    // A chapter includes its start and excludes its end, so at 6 the chapter from 3 to 6 is over
    // and two neighbours are never current together.
    QVERIFY(!ChapterSheetModel::isCurrent({0, 3, 6, QString()}, 6));
    QVERIFY(ChapterSheetModel::isCurrent({0, 3, 6, QString()}, 3));
    QVERIFY(!ChapterSheetModel::isCurrent({0, 3, 6, QString()}, 2.99));

    startBook(3);
    ChapterSheetModel sheet;
    // Watches the model for the rest of the test and fails it if rows, indices or signals
    // contradict each other.
    QAbstractItemModelTester tester(&sheet, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(sheet.hasChapters());
    QCOMPARE(sheet.rowCount(), 3);
    QCOMPARE(sheet.duration(), 9.0);
    // Asks the model anew on each call, so the same lambda serves before and after the jump.
    const auto current = [&sheet](int row) { return sheet.data(sheet.index(row), ChapterSheetModel::currentRole).toBool(); };
    // At a chapter's end the next one is current.
    QVERIFY(!current(0));
    QVERIFY(current(1));
    QCOMPARE(sheet.data(sheet.index(2), ChapterSheetModel::lengthTextRole).toString(), formatHoursMinutesSeconds(3, true, false));
    // The time left belongs to the whole book, 9 − 3 = 6, not to the chapter.
    QCOMPARE(sheet.timeLeftText(), NowPlayingControlsModel::timeLeftText(6));

    // A tap moves to the chapter's start on the whole timeline; the next tick brings the row.
    QSignalSpy changed(&sheet, &QAbstractItemModel::dataChanged);
    sheet.seekToChapter(2);
    QTRY_VERIFY(std::abs(AudioPlayer::shared().getCurrentTime() - 6) < 0.05);
    // The player is paused, so the test gives the tick that makes the sheet look at the position
    // again.
    AudioPlayer::shared().tick();
    QTRY_VERIFY(current(2));
    QVERIFY(!current(1));
    QVERIFY(changed.count() >= 1);

    // One chapter counts as none.
    AudioPlayer::shared().stopPlayback();
    // Started directly, because `startBook()` offers three chapters or none. The one chapter here
    // spans the whole book.
    AudioPlayer::shared().startPlayback(PlaybackTest::audiobook(QStringLiteral("book-np")), audioTracks(bookTracks()),
                                        chapterList({{0, 9, QStringLiteral("Only")}}), 0, nullptr);
    ChapterSheetModel single;
    QVERIFY(!single.hasChapters());
    QCOMPARE(single.rowCount(), 0);
}

void TestNowPlaying::chaptersView()
{
    ChaptersViewModel view;
    QVERIFY(!view.shown());
    // This view gets its chapters from outside and needs no player. A single one is treated as in
    // the sheet: nothing is shown and there are no rows.
    view.setChapters({QVariant::fromValue(ChapterValue({0, 0, 90, QStringLiteral("Only")}))});
    QVERIFY(!view.shown());
    QVERIFY(view.rows().isEmpty());
    view.setChapters({QVariant::fromValue(ChapterValue({0, 0, 90, QStringLiteral("One")})),
                      QVariant::fromValue(ChapterValue({1, 90, 3690, QStringLiteral("Two")}))});
    QVERIFY(view.shown());
    QCOMPARE(view.label(), QStringLiteral("2 chapters"));
    const QVariantList rows = view.rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Two"));
    // The length is end minus start, 3690 − 90 = 3600 s; using the end alone would give a
    // different number.
    QCOMPARE(rows.at(1).toMap().value(QStringLiteral("lengthText")).toString(), formatLargestUnit(3600));
}

QTEST_MAIN(TestNowPlaying)
#include "tst_nowplaying.moc"
