/*
 * Drives two controls of the full-screen player, the sleep timer and the playback speed, both
 * reading their state from the shared player. The timer's menu is a stored list of entries with
 * closures: buildMenu() has to run before entries() or trigger() have anything to work on, and QML
 * picks an entry by its position. The speed menu is a fixed table instead, and a plain tap
 * computes the next rate from the current one. Neither control keeps the time left or the rate
 * itself; changes come back through the player's signals.
 */
#include "App/NowPlaying/SleepTimerMenuModel.h"

#include "Base/Model/DurationFormatting.h"
#include "Playback/AudioPlayer.h"

#include <charconv>
#include <iterator>

namespace App {

SleepTimerMenuModel::SleepTimerMenuModel(QObject *parent) : QObject(parent)
{
    connect(&AudioPlayer::shared(), &AudioPlayer::sleepTimerChanged, this,
            &SleepTimerMenuModel::remainingSleepTimerTimeChanged);
}

std::optional<double> SleepTimerMenuModel::remainingSleepTimerTime() const
{
    return AudioPlayer::shared().remainingSleepTimerTime();
}

QVariant SleepTimerMenuModel::remainingSleepTimerTimeValue() const
{
    const auto remaining = remainingSleepTimerTime();
    return remaining ? QVariant(*remaining) : QVariant();
}

QString SleepTimerMenuModel::faceText() const
{
    const auto remaining = remainingSleepTimerTime();
    return remaining ? formatMinutesOrClock(*remaining) : QString();
}

QVariantList SleepTimerMenuModel::entries() const
{
    QVariantList list;
    // Dividers are listed too and the closures are left out, so a position in this list is the
    // very index that trigger() expects.
    for (const Entry &entry : m_menu)
        list.append(QVariantMap{{QStringLiteral("divider"), entry.divider},
                                {QStringLiteral("text"), entry.text},
                                {QStringLiteral("symbol"), entry.symbol}});
    return list;
}

void SleepTimerMenuModel::buildMenu()
{
    m_menu.clear();
    if (const auto remaining = remainingSleepTimerTime()) {
        // Copied into the closures: with 300 seconds left at this point, increasing sets 360 even
        // if the timer has run down to 290 by the time of the tap.
        const double value = *remaining;
        m_menu.push_back({false, qtTrId("sleep.increase"), QStringLiteral("plus"),
                          [value] { AudioPlayer::shared().setSleepTimer(value + 60); }});
        m_menu.push_back({false, qtTrId("sleep.decrease"), QStringLiteral("minus"), [value] {
                              const double decreased = value - 60;
                              // Clears the timer rather than setting zero or less: 90 becomes 30,
                              // while 60 and 45 both end it.
                              AudioPlayer::shared().setSleepTimer(decreased <= 0 ? std::nullopt
                                                                                 : std::optional<double>(decreased));
                          }});
        // A divider has an empty action, which is how trigger() knows to skip it.
        m_menu.push_back({true, {}, {}, {}});
        m_menu.push_back({false, qtTrId("sleep.clear"), QStringLiteral("moon.stars"),
                          [] { AudioPlayer::shared().setSleepTimer(std::nullopt); }});
    } else {
        for (const qint64 minutes : minuteOptions)
            m_menu.push_back({false, qtTrId("%lld sleep.minutes").arg(minutes), {},
                              [minutes] { AudioPlayer::shared().setSleepTimer(double(minutes * 60)); }});
        // Offered only with an active chapter.
        if (AudioPlayer::shared().getChapter()) {
            m_menu.push_back({true, {}, {}, {}});
            m_menu.push_back({false, qtTrId("sleep.chapter"), {}, [] {
                                  auto &player = AudioPlayer::shared();
                                  // Worked out at the tap, not when the menu is built, so playback
                                  // in between is accounted for: 450 seconds into a 600-second
                                  // chapter sets 150.
                                  player.setSleepTimer(player.getChapterDuration() - player.getChapterCurrentTime());
                              }});
        }
    }
    Q_EMIT entriesChanged();
}

void SleepTimerMenuModel::trigger(int index)
{
    // Calling an empty std::function would throw, so the action is tested along with the range.
    if (index < 0 || index >= int(m_menu.size()) || !m_menu[size_t(index)].action)
        return;
    // The action may lead to a rebuilt menu: run a copy.
    const auto action = m_menu[size_t(index)].action;
    action();
}

// ---- Speed ---------------------------------------------------------------------------------------

PlaybackSpeedModel::PlaybackSpeedModel(QObject *parent) : QObject(parent)
{
    connect(&AudioPlayer::shared(), &AudioPlayer::rateChanged, this, &PlaybackSpeedModel::currentSpeedChanged);
}

float PlaybackSpeedModel::currentSpeed() const { return AudioPlayer::shared().getPlaybackRate(); }

QStringList PlaybackSpeedModel::entries() const
{
    QStringList labels;
    // Same order as the table, so a label's position can be passed to choose() as it is.
    for (const float rate : rates)
        labels.append(speedText(rate));
    return labels;
}

// Steps from the player's rate; the face changes when rateChanged comes back.
void PlaybackSpeedModel::step() { AudioPlayer::shared().setPlaybackRate(nextSpeed(currentSpeed())); }

void PlaybackSpeedModel::choose(int index)
{
    if (index < 0 || index >= int(std::size(rates)))
        return;
    AudioPlayer::shared().setPlaybackRate(rates[index]);
}

QString PlaybackSpeedModel::speedText(float speed)
{
    if (speed == 1.f)
        return QStringLiteral("1x");
    if (speed == 2.f)
        return QStringLiteral("2x");
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // float. It adds no terminating zero, so the length has to come from the returned pointer.
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), speed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // A whole number still shows its fractional part ("3.0x"); infinities and NaN stay as they are.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('x');
}

float PlaybackSpeedModel::nextSpeed(float speed)
{
    const float next = speed + 0.25f;
    // 1.75 goes to 2, which is still allowed; 2 would give 2.25 and wraps to 0.25. A rate off the
    // table keeps its offset: 1.1 goes to about 1.35.
    return next > 2.f ? 0.25f : next;
}

} // namespace App
