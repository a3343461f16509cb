#include "App/NowPlaying/NowPlayingBarModel.h"

#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Playback/AudioPlayer.h"

namespace App {

namespace {
const QString skipForwardsKey = QStringLiteral("skipForwardsInterval");

// The player's audio failure in words; empty without one.
QString playbackErrorText()
{
    const auto &key = AudioPlayer::shared().playbackError();
    return key ? qtTrId(key->toUtf8().constData()) : QString();
}
} // namespace

NowPlayingBarModel::NowPlayingBarModel(QObject *parent) : QObject(parent)
{
    // The player first: its creation stores 30 for a missing skip interval, which the bar then
    // reads.
    auto &player = AudioPlayer::shared();
    m_playing = player.playing();
    m_item = player.item();
    m_skipForwardsInterval = Platform::UserDefaults::standard().integer(skipForwardsKey);
    m_playbackError = playbackErrorText();

    auto &center = Platform::NotificationCenter::defaultCenter();
    center.addObserver(AudioPlayer::startStopNotification, std::nullopt, this,
                       [this](const Platform::Notification &) {
                           refreshItem();
                           refreshPlaybackError();
                       });
    center.addObserver(AudioPlayer::playPauseNotification, std::nullopt, this, [this](const Platform::Notification &) {
        refreshPlaying();
        refreshPlaybackError();
    });
    connect(&Platform::UserDefaults::standard(), &Platform::UserDefaults::changed, this,
            &NowPlayingBarModel::refreshSkipInterval);
}

void NowPlayingBarModel::refreshItem()
{
    const auto &item = AudioPlayer::shared().item();
    if (item == m_item)
        return;
    m_item = item;
    // The sheet goes with the bar.
    if (!m_item)
        setNowPlayingSheetPresented(false);
    Q_EMIT itemChanged();
}

void NowPlayingBarModel::refreshPlaying()
{
    const bool playing = AudioPlayer::shared().playing();
    if (playing == m_playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged();
}

void NowPlayingBarModel::refreshPlaybackError()
{
    const QString text = playbackErrorText();
    if (text == m_playbackError)
        return;
    m_playbackError = text;
    Q_EMIT playbackErrorChanged();
}

void NowPlayingBarModel::refreshSkipInterval()
{
    const qint64 interval = Platform::UserDefaults::standard().integer(skipForwardsKey);
    if (interval == m_skipForwardsInterval)
        return;
    m_skipForwardsInterval = interval;
    Q_EMIT skipForwardsIntervalChanged();
}

void NowPlayingBarModel::setNowPlayingSheetPresented(bool presented)
{
    if (presented == m_nowPlayingSheetPresented)
        return;
    m_nowPlayingSheetPresented = presented;
    Q_EMIT nowPlayingSheetPresentedChanged();
}

QString NowPlayingBarModel::playPauseSymbol() const
{
    return m_playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString NowPlayingBarModel::skipForwardSymbol() const
{
    return QStringLiteral("goforward.") + QString::number(m_skipForwardsInterval);
}

void NowPlayingBarModel::togglePlaying()
{
    if (!m_item)
        return;
    AudioPlayer::shared().setPlaying(!m_playing);
}

void NowPlayingBarModel::skipForward()
{
    if (!m_item)
        return;
    auto &player = AudioPlayer::shared();
    player.seek(player.getCurrentTime() + double(m_skipForwardsInterval), false);
}

void NowPlayingBarModel::stopPlayback()
{
    if (!m_item)
        return;
    AudioPlayer::shared().stopPlayback();
}

void NowPlayingBarModel::toggleNowPlayingSheet()
{
    if (!m_item)
        return;
    setNowPlayingSheetPresented(!m_nowPlayingSheetPresented);
}

QString NowPlayingBarModel::captionLineOf(const ItemPtr &item)
{
    const ItemHandle handle(item);
    if (handle.isEpisode())
        return handle.formattedReleaseDate();
    if (handle.isAudiobook()) {
        const QString seriesName = handle.audiobookSeriesName();
        return seriesName.isEmpty() ? handle.seriesName() : seriesName;
    }
    return {};
}

NowPlayingBarSafeAreaModel::NowPlayingBarSafeAreaModel(QObject *parent)
    : QObject(parent), m_isVisible(AudioPlayer::shared().item() != nullptr)
{
    Platform::NotificationCenter::defaultCenter().addObserver(
        AudioPlayer::startStopNotification, std::nullopt, this, [this](const Platform::Notification &) {
            const bool visible = AudioPlayer::shared().item() != nullptr;
            if (visible == m_isVisible)
                return;
            m_isVisible = visible;
            Q_EMIT isVisibleChanged();
        });
}

} // namespace App
