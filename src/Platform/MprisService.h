#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <tuple>

namespace Platform {

class NowPlayingCenter;
class RemoteCommandCenter;

// The app's media player on the session bus, as the MPRIS 2 interfaces org.mpris.MediaPlayer2
// and org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2 under the name
// "org.mpris.MediaPlayer2.hearthlark". It shows the NowPlayingCenter's information and hands
// the desktop's requests to the RemoteCommandCenter:
//   Play, Pause, PlayPause: the play, pause and toggle commands; Stop pauses (the place in the
//   book is kept); Next and Previous: skip forward and back by the skip commands' first
//   preferred interval (30 s when none is set); Seek(offset): a skip by that offset;
//   SetPosition: the change-position command, in the same base as Position; Rate: the
//   change-rate command with the nearest supported rate (0 pauses).
// Raise brings the window to the front (setRaiseHandler).
// PropertiesChanged is sent when a property's value changes (Position never, as MPRIS has it);
// Seeked when the app announces a seek (NowPlayingCenter::announceSeek), never for a jump it only
// sees in the elapsed time. Only what the information map holds is published, and
// artwork only as a file in the cache folder. Main thread.
class MprisService : public QObject {
    Q_OBJECT
public:
    static const QString serviceName;
    static const QString objectPath;

    MprisService(NowPlayingCenter &nowPlaying, RemoteCommandCenter &commands, QObject *parent = nullptr);

    // Exports the object and takes the bus name (or, when another instance holds it, that name
    // plus ".instance" and the process id). False without a bus.
    bool registerOn(QDBusConnection connection);
    // The bus name taken, if any.
    [[nodiscard]] const QString &registeredName() const { return m_registeredName; }

    // What Raise does: bring the app's window to the front. The app sets it once it has a window;
    // CanRaise is true from then on. Main thread.
    static void setRaiseHandler(std::function<void()> handler);
    [[nodiscard]] static bool canRaise();
    static void raise();

    // Values of the Player interface.
    [[nodiscard]] QString playbackStatus() const;
    [[nodiscard]] double rate() const;
    void setRate(double rate);
    [[nodiscard]] QVariantMap metadata() const;
    [[nodiscard]] qlonglong position() const;
    [[nodiscard]] double minimumRate() const;
    [[nodiscard]] double maximumRate() const;
    [[nodiscard]] bool canGoNext() const;
    [[nodiscard]] bool canGoPrevious() const;
    [[nodiscard]] bool canPlay() const;
    [[nodiscard]] bool canPause() const;
    [[nodiscard]] bool canSeek() const;

    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seek(qlonglong offsetMicroseconds);
    void setPosition(const QDBusObjectPath &trackId, qlonglong positionMicroseconds);

Q_SIGNALS:
    void seeked(qlonglong positionMicroseconds);

private:
    struct Published {
        QString trackId;
        std::optional<QString> title;
        std::optional<QString> artist;
        std::optional<QString> album;
        std::optional<qlonglong> length;
        std::optional<QString> artUrl;
        std::optional<qlonglong> chapter;
        friend bool operator==(const Published &, const Published &) = default;
    };

    void infoChanged();
    void announceChanges();
    [[nodiscard]] Published currentTrack() const;
    // The announced properties but Position and Metadata.
    [[nodiscard]] QVariantMap playerProperties() const;
    [[nodiscard]] double elapsedSeconds() const;
    // The rate at which the published elapsed time runs on: 0 unless playing.
    [[nodiscard]] double runningRate() const;
    [[nodiscard]] bool hasTrack() const;

    NowPlayingCenter &m_nowPlaying;
    RemoteCommandCenter &m_commands;
    QDBusConnection m_connection;
    QString m_registeredName;

    // Identity of the track shown: a new id whenever title, artist, album or chapter change.
    qlonglong m_trackSerial = 0;
    std::optional<std::tuple<QString, QString, QString, qlonglong>> m_trackKey;
    // What was last announced, to send only changes.
    QVariantMap m_announced; // all but the metadata
    Published m_announcedTrack;
};

// org.mpris.MediaPlayer2
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisService *service);

    bool canQuit() const { return false; }
    bool canRaise() const { return MprisService::canRaise(); }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise() { MprisService::raise(); }
    void Quit() {}
};

// org.mpris.MediaPlayer2.Player
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(MprisService *service);

    QString playbackStatus() const { return m_service->playbackStatus(); }
    double rate() const { return m_service->rate(); }
    void setRate(double rate) { m_service->setRate(rate); }
    QVariantMap metadata() const { return m_service->metadata(); }
    // The app leaves the volume to the desktop's mixer.
    double volume() const { return 1.0; }
    void setVolume(double) {}
    qlonglong position() const { return m_service->position(); }
    double minimumRate() const { return m_service->minimumRate(); }
    double maximumRate() const { return m_service->maximumRate(); }
    bool canGoNext() const { return m_service->canGoNext(); }
    bool canGoPrevious() const { return m_service->canGoPrevious(); }
    bool canPlay() const { return m_service->canPlay(); }
    bool canPause() const { return m_service->canPause(); }
    bool canSeek() const { return m_service->canSeek(); }
    bool canControl() const { return true; }

public Q_SLOTS:
    void Next() { m_service->next(); }
    void Previous() { m_service->previous(); }
    void Pause() { m_service->pause(); }
    void PlayPause() { m_service->playPause(); }
    void Stop() { m_service->stop(); }
    void Play() { m_service->play(); }
    void Seek(qlonglong Offset) { m_service->seek(Offset); }
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position) { m_service->setPosition(TrackId, Position); }
    void OpenUri(const QString &) {}

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    MprisService *m_service;
};

} // namespace Platform
