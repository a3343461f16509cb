#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QLatin1String>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace Platform {

class MprisService;

// What the app is playing, for the desktop's media controls: the app hands over the whole
// information map each time something changes, and the playback state; the MPRIS service on the
// session bus publishes both (and routes the desktop's commands to the RemoteCommandCenter), and
// while the state is playing the desktop is kept from going idle (IdleInhibitor).
//
// Artwork is only ever a file in the app's cache folder: hand the cover's bytes (or a local
// file) to saveArtwork and put the URL it answers under artworkKey. Any other URL there (a
// server's cover URL carries the access token) is dropped. Main thread, except saveArtwork.
class NowPlayingCenter : public QObject {
    Q_OBJECT
public:
    // Keys of the information map and the kind of value each holds.
    static constexpr QLatin1String titleKey{"title"};                             // QString
    static constexpr QLatin1String artistKey{"artist"};                           // QString
    static constexpr QLatin1String albumTitleKey{"albumTitle"};                   // QString
    static constexpr QLatin1String playbackDurationKey{"playbackDuration"};       // double seconds
    static constexpr QLatin1String elapsedPlaybackTimeKey{"elapsedPlaybackTime"}; // double seconds
    static constexpr QLatin1String playbackRateKey{"playbackRate"};               // float, 0 while paused
    static constexpr QLatin1String defaultPlaybackRateKey{"defaultPlaybackRate"}; // float
    static constexpr QLatin1String chapterNumberKey{"chapterNumber"};             // integer, from 0
    static constexpr QLatin1String chapterCountKey{"chapterCount"};               // integer
    static constexpr QLatin1String artworkKey{"artwork"};                         // QUrl from saveArtwork

    enum class PlaybackState { unknown = 0, playing = 1, paused = 2, stopped = 3, interrupted = 4 };

    // The process-wide centre; its first use puts the MPRIS service on the session bus.
    static NowPlayingCenter &defaultCenter();

    explicit NowPlayingCenter(QObject *parent = nullptr);
    ~NowPlayingCenter() override;

    // Replaces the whole map. Callable from any thread: the change is made on the main thread
    // (at once when called there).
    void setNowPlayingInfo(const QVariantMap &info);
    [[nodiscard]] QVariantMap nowPlayingInfo() const { return m_info; }
    // Wall-clock age of the map, for extrapolating the elapsed time while playing.
    [[nodiscard]] double secondsSinceInfoChanged() const;

    void setPlaybackState(PlaybackState state);
    [[nodiscard]] PlaybackState playbackState() const { return m_state; }

    // Tells the media controls that the elapsed time jumped because of a seek (playback moving on
    // never does): call it once the map holds the new position. Main thread.
    void announceSeek();

    // Saves cover bytes into the cache folder and answers the file's URL; none when the bytes
    // are no image (PNG, JPEG, GIF, WebP or BMP) or cannot be written. The same bytes give the
    // same file. Older covers are removed, except the one published now. Any thread.
    [[nodiscard]] std::optional<QUrl> saveArtwork(const QByteArray &imageData);
    // The same for a local image file, which is copied.
    [[nodiscard]] std::optional<QUrl> saveArtworkFile(const QString &path);
    // Where covers are kept.
    [[nodiscard]] static QString artworkFolder();
    // True for a URL that saveArtwork could have answered.
    [[nodiscard]] static bool isSavedArtwork(const QUrl &url);

Q_SIGNALS:
    void nowPlayingInfoChanged();
    void playbackStateChanged();
    void seeked();

private:
    void applyInfo(QVariantMap info);

    QVariantMap m_info;
    QElapsedTimer m_infoAge;
    PlaybackState m_state = PlaybackState::unknown;
    MprisService *m_mpris = nullptr;

    mutable QMutex m_artworkMutex;
    QUrl m_publishedArtwork; // guarded by m_artworkMutex
};

} // namespace Platform
