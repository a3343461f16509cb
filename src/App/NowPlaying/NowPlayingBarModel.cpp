/*
 * Backs the mini player bar by passing the shared player's state to QML and the bar's taps back to
 * the player. State is read from the player at each call, and its signals are forwarded as the
 * bar's own; the one thing kept here is whether the full-screen sheet is presented. The actions do
 * nothing without an item, and losing the item closes the sheet.
 */
#include "App/NowPlaying/NowPlayingBarModel.h"

#include "Playback/AudioPlayer.h"

namespace App {

NowPlayingBarModel::NowPlayingBarModel(QObject *parent) : QObject(parent)
{
    auto &player = AudioPlayer::shared();
    connect(&player, &AudioPlayer::itemChanged, this, [this] {
        // The sheet goes with the bar.
        if (!hasItem())
            setNowPlayingSheetPresented(false);
        // Sent after the sheet is closed, so listeners that see no item also find the presented
        // flag false.
        Q_EMIT itemChanged();
    });
    connect(&player, &AudioPlayer::playingChanged, this, &NowPlayingBarModel::playingChanged);
    connect(&player, &AudioPlayer::skipIntervalsChanged, this, &NowPlayingBarModel::skipForwardsIntervalChanged);
    connect(&player, &AudioPlayer::playbackErrorChanged, this, &NowPlayingBarModel::playbackErrorChanged);
}

bool NowPlayingBarModel::playing() const { return AudioPlayer::shared().playingState(); }

bool NowPlayingBarModel::hasItem() const { return AudioPlayer::shared().hasItem(); }

ItemHandle NowPlayingBarModel::item() const { return AudioPlayer::shared().itemHandle(); }

QString NowPlayingBarModel::captionLine() const { return captionLineOf(AudioPlayer::shared().item()); }

qint64 NowPlayingBarModel::skipForwardsInterval() const { return AudioPlayer::shared().skipForwardsSeconds(); }

QString NowPlayingBarModel::playbackError() const
{
    // The player keeps a translation id, not a text; it is looked up on each read, and no id means
    // an empty string.
    const auto &key = AudioPlayer::shared().playbackError();
    return key ? qtTrId(key->toUtf8().constData()) : QString();
}

void NowPlayingBarModel::setNowPlayingSheetPresented(bool presented)
{
    // Staying silent on an unchanged value keeps a two-way binding from looping.
    if (presented == m_nowPlayingSheetPresented)
        return;
    m_nowPlayingSheetPresented = presented;
    Q_EMIT nowPlayingSheetPresentedChanged();
}

QString NowPlayingBarModel::playPauseSymbol() const
{
    return playing() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString NowPlayingBarModel::skipForwardSymbol() const
{
    // An interval of 30 gives "goforward.30".
    return QStringLiteral("goforward.") + QString::number(skipForwardsInterval());
}

void NowPlayingBarModel::togglePlaying()
{
    if (!hasItem())
        return;
    // The negation of what the bar shows.
    AudioPlayer::shared().togglePlaying();
}

void NowPlayingBarModel::skipForward()
{
    if (!hasItem())
        return;
    auto &player = AudioPlayer::shared();
    // At 100 seconds with a step of 30 this asks for 130; the sum is passed on without a
    // comparison with the duration.
    player.seek(player.getCurrentTime() + double(skipForwardsInterval()), false);
}

void NowPlayingBarModel::stopPlayback()
{
    if (!hasItem())
        return;
    AudioPlayer::shared().stopPlayback();
}

void NowPlayingBarModel::toggleNowPlayingSheet()
{
    if (!hasItem())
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
        // The name from the audiobook's own series entry goes first; seriesName() fills in only
        // when that is empty.
        return seriesName.isEmpty() ? handle.seriesName() : seriesName;
    }
    return {};
}

NowPlayingBarSafeAreaModel::NowPlayingBarSafeAreaModel(QObject *parent) : QObject(parent)
{
    // Fires on each item change, even from one item to another, where visibility and padding stay
    // the same.
    connect(&AudioPlayer::shared(), &AudioPlayer::itemChanged, this, &NowPlayingBarSafeAreaModel::isVisibleChanged);
}

bool NowPlayingBarSafeAreaModel::isVisible() const { return AudioPlayer::shared().hasItem(); }

} // namespace App
