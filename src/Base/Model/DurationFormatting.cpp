/*
 * Turns a length in seconds into display text in four styles. Each formatter first answers an
 * empty text for a negative length, then has the rest cut into hours, minutes and seconds by one
 * shared helper, and finally joins those parts with unit words looked up by key. The functions
 * keep no state between calls.
 */
#include "Base/Model/DurationFormatting.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cmath>

namespace {

struct Parts {
    qint64 hours = 0;
    qint64 minutes = 0;
    qint64 seconds = 0;
};

// For 3725.9 the fraction is cut off and 3725 gives 1 hour, 2 minutes, 5 seconds. Hours are not
// wrapped into days, so 360000 gives 100 hours.
Parts split(double duration)
{
    // 2^63 is exact as a double; anything in [-2^63, 2^63) truncates into a qint64.
    constexpr double limit = 9223372036854775808.0;
    qint64 n = 0;
    // The range is tested before the cast because converting a double that does not fit the
    // integer type is undefined behaviour. A rejected value leaves n at 0.
    if (std::isfinite(duration) && duration < limit && duration >= -limit)
        n = static_cast<qint64>(duration);
    return {n / 3600, (n % 3600) / 60, n % 60};
}

QString twoDigits(qint64 value)
{
    QString text = QString::number(value);
    if (text.size() == 1)
        text.prepend(u'0');
    return text;
}

// The unit words come from the app's string table, like every other text.
QString L(const char *key) { return qtTrId(key); }

// Callers compare padded texts with this, which works because twoDigits() gives "00" for 0 alone.
constexpr QLatin1String zero("00");

// A negative length (a server's stand-in for an unknown one) is no time: it shows as nothing.
bool isNoTime(double seconds)
{
    // NaN compares false here, so it goes on to split() and is shown as zero; negative infinity is
    // caught.
    return seconds < 0;
}

} // namespace

QString formatHoursMinutesSeconds(double seconds, bool showSeconds, bool spelled)
{
    if (isNoTime(seconds))
        return {};
    const Parts parts = split(seconds);
    const QString h = twoDigits(parts.hours);
    const QString m = twoDigits(parts.minutes);
    const QString s = twoDigits(parts.seconds);

    const QString blank = QStringLiteral(" ");
    const QString hourLabel = spelled ? blank + L("hours") : QString();
    const QString minuteLabel = spelled ? blank + L("minutes") : QString();
    const QString secondLabel = spelled ? blank + L("seconds") : QString();
    const QString separator = spelled ? blank : QStringLiteral(":");

    QString text = m + minuteLabel;
    // Without showSeconds, 45 still reads "00:45", while 3600 reads "01:00" because its hours are
    // not zero.
    if (showSeconds || (h == zero && m == zero))
        text += separator + s + secondLabel;
    if (h != zero)
        text = h + hourLabel + separator + text;
    return text;
}

QString formatDurationShort(double seconds, bool letters, bool timeLeft)
{
    if (isNoTime(seconds))
        return {};
    const Parts parts = split(seconds);
    const QString h = twoDigits(parts.hours);
    const QString m = twoDigits(parts.minutes);
    const QString s = twoDigits(parts.seconds);

    const QString blank = QStringLiteral(" ");
    const QString hourLabel = letters ? L("hours.letter") : blank + L("hours");
    const QString minuteLabel = blank + L("minutes.short");
    const QString secondLabel = letters ? L("seconds.letter") : blank + L("seconds.short");
    const QString separator = letters ? blank : QStringLiteral(", ");
    const QString suffix = timeLeft ? blank + L("time.left") : QString();

    if (h == zero)
        return m + minuteLabel + separator + s + secondLabel + suffix;
    // Seconds are dropped, not rounded: 3659 keeps 01 and 00.
    return h + hourLabel + separator + m + minuteLabel + suffix;
}

QString formatMinutesOrClock(double seconds)
{
    if (isNoTime(seconds))
        return {};
    const Parts parts = split(seconds);
    const QString h = twoDigits(parts.hours);
    const QString m = twoDigits(parts.minutes);
    if (h == zero && m == zero)
        return twoDigits(parts.seconds) + L("seconds.letter");
    if (h == zero)
        return m + L("minutes.letter");
    return h + QStringLiteral(":") + m;
}

QString formatLargestUnit(double seconds)
{
    if (isNoTime(seconds))
        return {};
    // The numbers are tested directly, since nothing is padded here; 7199 gives 1 hour.
    const Parts parts = split(seconds);
    if (parts.hours != 0)
        return QString::number(parts.hours) + L("hours.letter");
    if (parts.minutes != 0)
        return QString::number(parts.minutes) + L("minutes.letter");
    return QString::number(parts.seconds) + L("seconds.letter");
}
