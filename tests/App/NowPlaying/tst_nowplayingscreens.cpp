// The now-playing screens in Qt Quick Test against the real player (null output, downloaded WAV
// files) and a cover served by the fake server. With HEARTHLARK_SCREENSHOT_DIR set (the Xvfb
// run), the bar, the player and its chapter list are saved as PNGs there.

#include "App/QuickTestSetup.h"
#include "Base/Model/ItemHandle.h"
#include "Playback/AudioPlayer.h"
#include "Playback/PlaybackFixture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QtQuickTest>

// Puts the shared AudioPlayer under the control of the QML tests. The constructor readies what
// playback needs: the cover route, the sign-in, the player defaults, the WAV files and the
// download records. A test then calls startBook, waits until settled is true, and moves the player
// on with tick instead of waiting for time to pass. The player is one object for the whole
// process, so resetPlayer has to clear what a test left in it before the next one starts.
class NowPlayingHarness : public ScreenHarness {
    Q_OBJECT
public:
    NowPlayingHarness()
    {
        m_server.listen();
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(QColor(0x3d, 0x7e, 0xa6));
        // The buffer writes straight into m_cover, so the PNG has to be saved before the route
        // below takes those bytes as its response body.
        QBuffer buffer(&m_cover);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        m_server.routeRequiringToken("GET", QStringLiteral("/api/items/book-screens/cover"), PlaybackTest::token,
                                     TestSupport::FakeResponse::status(200, m_cover, "image/png"));
        // As in the app, the client is signed in before any screen shows a cover.
        PlaybackTest::signIn(m_server);
        auto &defaults = Platform::UserDefaults::standard();
        defaults.setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
        defaults.setBoolean(QStringLiteral("enableChapterTrack"), true);
        // Names and the length of 3 have to agree with tracks(), which lists the same files with a
        // duration of 3 each.
        for (const auto &[name, tone] : {std::pair{"a.wav", 300}, {"b.wav", 500}, {"c.wav", 700}})
            PlaybackTest::makeTone(m_dir.filePath(QString::fromLatin1(name)), 3, tone);
        PlaybackTest::storeDownload(QStringLiteral("book-screens"), tracks(), OfflineTrack::ParentType::audiobook);
    }

    // Starts the downloaded book (three tracks and chapters of 3 s), paused at `start`; with
    // `serverCover` its cover comes from the server, which wants the token.
    Q_INVOKABLE void startBook(double start, bool serverCover)
    {
        // Without serverCover the image stays empty and the book is started with no cover at all.
        std::optional<Item::Image> image;
        if (serverCover)
            image = AudiobookshelfClient::shared().address()->build(Item::ImageAddress::Kind::itemCover,
                                                                    QStringLiteral("book-screens"));
        // These tracks repeat the index, offset and duration of the stored ones but carry a path
        // like "/x/0", which is no file here. The real WAV paths went only into the download
        // records, under the same book id.
        QList<PlayableItem::AudioTrack> audio;
        for (const auto &track : tracks())
            audio.append({track.index, track.offset, track.duration, QStringLiteral("pcm_s16le"), QStringLiteral("audio/wav"),
                          QStringLiteral("/x/%1").arg(track.index), QStringLiteral(".wav")});
        // Chapter borders fall on the track borders: a start of 4 lies 1 s into both the second
        // chapter and the second track.
        const QList<PlayableItem::Chapter> chapters{{0, 0, 3, QStringLiteral("Departure")},
                                                    {1, 3, 6, QStringLiteral("The Crossing")},
                                                    {2, 6, 9, QStringLiteral("Arrival")}};
        auto &player = AudioPlayer::shared();
        player.startPlayback(PlaybackTest::audiobook(QStringLiteral("book-screens"), QStringLiteral("The Long Book"),
                                                     QStringLiteral("Ann Author"), image),
                             audio, chapters, start, nullptr);
        // Pausing comes after the start, so the position stays near `start` until a test plays or
        // seeks.
        player.setPlaying(false);
    }
    Q_INVOKABLE bool settled() const
    {
        auto &player = AudioPlayer::shared();
        // Also false while nothing is loaded, so a test that waits for this after stop() would
        // wait in vain.
        return player.item() && !player.rebuildPending();
    }
    Q_INVOKABLE void stop() { AudioPlayer::shared().stopPlayback(); }
    Q_INVOKABLE void tick()
    {
        AudioPlayer::shared().updateChapterIndex();
        AudioPlayer::shared().tick();
    }
    Q_INVOKABLE void resetPlayer()
    {
        auto &player = AudioPlayer::shared();
        // Timer and rate are reset even with no item loaded, since they are set on the player and
        // not on a book.
        player.setSleepTimer(std::nullopt);
        player.setPlaybackRate(1);
        if (player.item())
            player.stopPlayback();
    }
    Q_INVOKABLE bool hasItem() const { return AudioPlayer::shared().item() != nullptr; }
    Q_INVOKABLE ItemHandle playerItem() const { return ItemHandle(AudioPlayer::shared().item()); }
    Q_INVOKABLE bool playing() const { return AudioPlayer::shared().playing(); }
    Q_INVOKABLE double currentTime() const { return AudioPlayer::shared().getCurrentTime(); }
    Q_INVOKABLE float rate() const { return AudioPlayer::shared().getPlaybackRate(); }
    Q_INVOKABLE QVariant sleepTimer() const
    {
        const auto remaining = AudioPlayer::shared().remainingSleepTimerTime();
        // An invalid QVariant reaches QML as undefined, which keeps "no timer" apart from a timer
        // with 0 left.
        return remaining ? QVariant(*remaining) : QVariant();
    }
    // `count` chapters of 90 s each, as a detail page hands them over.
    Q_INVOKABLE QVariantList chapterValues(int count) const
    {
        QVariantList out;
        // Chapters touch without gaps: i = 2 runs from 180 to 270 and is called "Chapter 3". A
        // count of 0 gives an empty list.
        for (int i = 0; i < count; ++i)
            out.append(QVariant::fromValue(ChapterValue({i, i * 90.0, (i + 1) * 90.0, QStringLiteral("Chapter %1").arg(i + 1)})));
        return out;
    }
    Q_INVOKABLE QString token() const { return PlaybackTest::token; }
    Q_INVOKABLE int coverRequests() const
    {
        return int(PlaybackTest::requestsTo(m_server, "GET", QStringLiteral("/api/items/book-screens/cover")).size());
    }

private:
    QList<PlaybackTest::Track> tracks() const
    {
        // Each offset is the sum of the durations before it: 0, 3, 6.
        return {{0, 0, 3, m_dir.filePath(QStringLiteral("a.wav"))},
                {1, 3, 3, m_dir.filePath(QStringLiteral("b.wav"))},
                {2, 6, 3, m_dir.filePath(QStringLiteral("c.wav"))}};
    }

    // Removes its files when destroyed. Being declared first it goes last, after the server and
    // the cover bytes.
    QTemporaryDir m_dir;
    TestSupport::FakeServer m_server;
    QByteArray m_cover;
};

class Setup : public HarnessSetup<NowPlayingHarness> {
    Q_OBJECT
public Q_SLOTS:
    // Qt Quick Test calls this slot by name once the tests have run, so the harness is released
    // there rather than at process exit.
    void cleanupTestCase() { releaseHarness(); }
};

QUICK_TEST_MAIN_WITH_SETUP(nowplayingscreens, Setup)
#include "tst_nowplayingscreens.moc"
