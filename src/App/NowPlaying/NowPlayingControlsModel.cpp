/*
 * Answers the bar, its time texts and the skip buttons from the shared player, and turns a drag
 * into a seek. While m_drag holds a snapshot, the position getters answer from it instead of the
 * player. The snapshot outlives setDragging(false) and goes with the next position signal, so
 * seekToPlayedPercentage() has to run while it is held, or it would target the player's own
 * position.
 */
#include "App/NowPlaying/NowPlayingControlsModel.h"

#include "Base/Model/DurationFormatting.h"
#include "Playback/AudioPlayer.h"

#include <algorithm>
#include <cmath>

namespace App {

namespace {
// A ratio of an undefined or empty length draws as an empty bar.
double percentageOf(double time, double duration)
{
    // A zero duration gives infinity, or NaN when the time is 0 too; both fail isfinite() and
    // become 0.
    const double percentage = time / duration * 100;
    return std::isfinite(percentage) ? percentage : 0;
}
} // namespace

NowPlayingControlsModel::NowPlayingControlsModel(QObject *parent) : QObject(parent)
{
    auto &player = AudioPlayer::shared();
    connect(&player, &AudioPlayer::bufferingChanged, this, &NowPlayingControlsModel::bufferingChanged);
    connect(&player, &AudioPlayer::currentTimeChanged, this, &NowPlayingControlsModel::positionChanged);
    connect(&player, &AudioPlayer::chapterChanged, this, &NowPlayingControlsModel::positionChanged);
    connect(&player, &AudioPlayer::durationChanged, this, &NowPlayingControlsModel::positionChanged);
    connect(&player, &AudioPlayer::skipIntervalsChanged, this, &NowPlayingControlsModel::skipIntervalsChanged);
}

void NowPlayingControlsModel::positionChanged()
{
    // The finger owns the bar while it drags; the first change after the drag gives it back.
    if (m_dragging)
        return;
    // Cleared before the signal, so that handlers calling the getters read the player's values.
    m_drag.reset();
    Q_EMIT changed();
}

bool NowPlayingControlsModel::buffering() const { return AudioPlayer::shared().buffering(); }

double NowPlayingControlsModel::duration() const
{
    return m_drag ? m_drag->duration : AudioPlayer::shared().getChapterDuration();
}

double NowPlayingControlsModel::currentTime() const
{
    return m_drag ? m_drag->currentTime : AudioPlayer::shared().getChapterCurrentTime();
}

double NowPlayingControlsModel::playedPercentage() const
{
    return m_drag ? m_drag->percentage : percentageOf(currentTime(), duration());
}

double NowPlayingControlsModel::keyStepPercentage() const
{
    // A 100 second chapter would give 10 and is capped at 5; a 1000 second one gives 1.
    return std::min(5.0, percentageOf(10, duration()));
}

qint64 NowPlayingControlsModel::skipBackwardsInterval() const { return AudioPlayer::shared().skipBackwardsSeconds(); }

qint64 NowPlayingControlsModel::skipForwardsInterval() const { return AudioPlayer::shared().skipForwardsSeconds(); }

void NowPlayingControlsModel::takeBar()
{
    // A snapshot already held is kept, so later moves don't replace its length and time. While
    // m_drag is empty, the three getters still read the player.
    if (!m_drag)
        m_drag = Drag{duration(), currentTime(), playedPercentage()};
}

void NowPlayingControlsModel::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    // The end of a drag leaves m_drag alone, so the bar stays at the finger's place until the
    // player reports a change.
    if (dragging)
        takeBar();
    m_dragging = dragging;
    Q_EMIT changed();
}

void NowPlayingControlsModel::setPlayedPercentage(double percentage)
{
    // Writing back the value already shown stops here and takes no snapshot.
    if (percentage == playedPercentage())
        return;
    takeBar();
    m_drag->percentage = percentage;
    Q_EMIT changed();
}

QString NowPlayingControlsModel::skipBackwardSymbol() const
{
    return QStringLiteral("gobackward.") + QString::number(skipBackwardsInterval());
}

QString NowPlayingControlsModel::skipForwardSymbol() const
{
    return QStringLiteral("goforward.") + QString::number(skipForwardsInterval());
}

QString NowPlayingControlsModel::elapsedText() const { return formatHoursMinutesSeconds(currentTime(), true, false); }

QString NowPlayingControlsModel::durationText() const { return formatHoursMinutesSeconds(duration(), true, false); }

QString NowPlayingControlsModel::middleText() const
{
    // Tests m_dragging, not m_drag, so an active chapter's title returns on release even while the
    // snapshot is held. At 25 percent of 600 seconds, 450 are left.
    if (m_dragging)
        return timeLeftText(duration() - duration() * playedPercentage() / 100);
    if (const auto chapter = AudioPlayer::shared().getChapter())
        return chapter->title;
    return timeLeftText(duration() - currentTime());
}

QString NowPlayingControlsModel::timeLeftText(double seconds)
{
    return formatHoursMinutesSeconds(seconds, false, true) + QLatin1Char(' ') + qtTrId("time.left");
}

void NowPlayingControlsModel::seekToPlayedPercentage()
{
    AudioPlayer::shared().seek(duration() * playedPercentage() / 100, true);
}

void NowPlayingControlsModel::skipBackwards()
{
    // Starts from getCurrentTime(), not currentTime(), so a held snapshot doesn't shift the skip.
    auto &player = AudioPlayer::shared();
    player.seek(player.getCurrentTime() - double(skipBackwardsInterval()), false);
}

void NowPlayingControlsModel::skipForwards()
{
    auto &player = AudioPlayer::shared();
    player.seek(player.getCurrentTime() + double(skipForwardsInterval()), false);
}

void NowPlayingControlsModel::togglePlaying()
{
    AudioPlayer::shared().togglePlaying();
}

} // namespace App
