#pragma once

#include <QObject>
#include <QString>

// Texts of lengths of time, shown by every screen: elapsed and remaining playback time, lengths of
// books, chapters and episodes, the sleep timer, the time left of a listening progress.
//
// Each formatter truncates the seconds toward zero to whole seconds and splits them into hours,
// minutes of the hour and seconds of the minute. "Two-digit" parts get one leading "0" when their
// decimal text is a single character; longer texts (100 hours) are written whole. Unit names are
// keys of the app's string table ("hours", "minutes.short", "seconds.letter", "time.left", ...;
// Platform/Localization), so they are in the language of every other text. A negative duration is
// no time: every formatter answers an empty text for it. A duration that is not a number, or too
// large for a signed 64-bit integer (infinity included), counts as 0 seconds. Safe on any thread.

// Clock or spelled form, two-digit parts: "mm", then ":ss" when `showSeconds` is set or hours and
// minutes are both zero, and "hh:" in front when there are hours. With `spelled` each part is
// followed by a blank and its unit name and the separator is a blank ("01 hours 05 minutes").
[[nodiscard]] QString formatHoursMinutesSeconds(double seconds, bool showSeconds, bool spelled);

// The two largest units, two-digit parts: hours and minutes, or minutes and seconds under an
// hour. Without `letters`: "01 hours, 05 min"; with: "01h 05 min". `timeLeft` appends a blank and
// the "time left" text.
[[nodiscard]] QString formatDurationShort(double seconds, bool letters, bool timeLeft);

// Seconds with the seconds letter under a minute ("59s"), minutes with the minutes letter under an
// hour ("05m"), else a clock of hours and minutes ("01:05"); two-digit parts.
[[nodiscard]] QString formatMinutesOrClock(double seconds);

// The largest non-zero unit, without padding, directly followed by its letter: "1h", "5m", "0s".
[[nodiscard]] QString formatLargestUnit(double seconds);

// The four formatters for QML. The app registers one instance as a QML singleton (Base has no QML
// dependency); screens call e.g. `Durations.formatLargestUnit(item.duration)`.
class DurationFormatter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE QString formatHoursMinutesSeconds(double seconds, bool showSeconds, bool spelled) const
    {
        return ::formatHoursMinutesSeconds(seconds, showSeconds, spelled);
    }
    Q_INVOKABLE QString formatDurationShort(double seconds, bool letters, bool timeLeft) const
    {
        return ::formatDurationShort(seconds, letters, timeLeft);
    }
    Q_INVOKABLE QString formatMinutesOrClock(double seconds) const { return ::formatMinutesOrClock(seconds); }
    Q_INVOKABLE QString formatLargestUnit(double seconds) const { return ::formatLargestUnit(seconds); }
};
