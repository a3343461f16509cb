#include "App/NowPlaying/NowPlayingControlsModel.h"

#include "Base/Model/DurationFormatting.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Playback/AudioPlayer.h"

#include <cmath>

namespace App {

namespace {
// A ratio of an undefined or empty length draws as an empty bar.
double percentageOf(double time, double duration)
{
    const double percentage = time / duration * 100;
    return std::isfinite(percentage) ? percentage : 0;
}
} // namespace

NowPlayingControlsModel::NowPlayingControlsModel(QObject *parent) : QObject(parent)
{
    m_buffering = AudioPlayer::shared().buffering();
    readPosition();
    readSkipIntervals();
    Platform::NotificationCenter::defaultCenter().addObserver(
        AudioPlayer::currentTimeChangedNotification, std::nullopt, this,
        [this](const Platform::Notification &) { onCurrentTimeChanged(); });
    connect(&Platform::UserDefaults::standard(), &Platform::UserDefaults::changed, this, [this] {
        readSkipIntervals();
        Q_EMIT skipIntervalsChanged();
    });
}

void NowPlayingControlsModel::readPosition()
{
    auto &player = AudioPlayer::shared();
    m_duration = player.getChapterDuration();
    m_currentTime = player.getChapterCurrentTime();
    m_playedPercentage = percentageOf(m_currentTime, m_duration);
}

void NowPlayingControlsModel::readSkipIntervals()
{
    const auto &defaults = Platform::UserDefaults::standard();
    m_skipBackwardsInterval = defaults.integer(QStringLiteral("skipBackwardsInterval"));
    m_skipForwardsInterval = defaults.integer(QStringLiteral("skipForwardsInterval"));
}

void NowPlayingControlsModel::onCurrentTimeChanged()
{
    const bool buffering = AudioPlayer::shared().buffering();
    if (buffering != m_buffering) {
        m_buffering = buffering;
        Q_EMIT bufferingChanged();
    }
    // The finger owns the bar while it drags.
    if (m_dragging)
        return;
    readPosition();
    Q_EMIT changed();
}

void NowPlayingControlsModel::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    Q_EMIT changed();
}

void NowPlayingControlsModel::setPlayedPercentage(double percentage)
{
    if (percentage == m_playedPercentage)
        return;
    m_playedPercentage = percentage;
    Q_EMIT changed();
}

QString NowPlayingControlsModel::skipBackwardSymbol() const
{
    return QStringLiteral("gobackward.") + QString::number(m_skipBackwardsInterval);
}

QString NowPlayingControlsModel::skipForwardSymbol() const
{
    return QStringLiteral("goforward.") + QString::number(m_skipForwardsInterval);
}

QString NowPlayingControlsModel::elapsedText() const { return formatHoursMinutesSeconds(m_currentTime, true, false); }

QString NowPlayingControlsModel::durationText() const { return formatHoursMinutesSeconds(m_duration, true, false); }

QString NowPlayingControlsModel::middleText() const
{
    if (m_dragging)
        return timeLeftText(m_duration - m_duration * m_playedPercentage / 100);
    if (const auto chapter = AudioPlayer::shared().getChapter())
        return chapter->title;
    return timeLeftText(m_duration - m_currentTime);
}

QString NowPlayingControlsModel::timeLeftText(double seconds)
{
    return formatHoursMinutesSeconds(seconds, false, true) + QLatin1Char(' ') + qtTrId("time.left");
}

void NowPlayingControlsModel::seekToPlayedPercentage()
{
    AudioPlayer::shared().seek(m_duration * m_playedPercentage / 100, true);
}

void NowPlayingControlsModel::skipBackwards()
{
    auto &player = AudioPlayer::shared();
    player.seek(player.getCurrentTime() - double(m_skipBackwardsInterval), false);
}

void NowPlayingControlsModel::skipForwards()
{
    auto &player = AudioPlayer::shared();
    player.seek(player.getCurrentTime() + double(m_skipForwardsInterval), false);
}

void NowPlayingControlsModel::togglePlaying()
{
    auto &player = AudioPlayer::shared();
    player.setPlaying(!player.playing());
}

} // namespace App
