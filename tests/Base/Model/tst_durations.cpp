/*
 * Checks how a number of seconds becomes text in each display form, from plain clock to largest
 * unit. One table gives the expected text of every form per input, with unit words written as
 * "{key}"; these are filled in from the same string table that the formatters use, so the table
 * tests layout and rounding. Separate tests then compare literal English words, swap in a second
 * string table and call the formatters by name as QML does. The string table must be installed
 * before any lookup, and the default locale is reset before every test.
 */
#include "Base/Model/DurationFormatting.h"
#include "Platform/Localization.h"

#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Replaces every "{key}" by the key's text in the app's string table, as the formatters look it up.
QString expand(const QString &pattern)
{
    // Keys consist of lower-case letters and dots; all other text, such as "00:59", passes through
    // unchanged.
    static const QRegularExpression key(QStringLiteral("\\{([a-z.]+)\\}"));
    QString text = pattern;
    QRegularExpressionMatch match;
    // Each round replaces the first key left and searches again from the start, until none
    // remains: "01{hours.letter} 01 {minutes.short}" becomes "01h 01 min". For an unknown key
    // qtTrId() returns the key itself, without braces, so the loop still ends.
    while ((match = key.match(text)).hasMatch())
        text.replace(match.capturedStart(), match.capturedLength(),
                     qtTrId(match.captured(1).toLatin1().constData()));
    return text;
}

constexpr double inf = std::numeric_limits<double>::infinity();

// A string table of another language, as an installed translation would be.
class GermanUnits : public QTranslator {
public:
    // qtTrId() passes the id in the place of the source text, hence the second parameter is the
    // key. For a key outside the four words the result is a null string, and Qt goes on to the
    // table installed before this one.
    QString translate(const char *, const char *key, const char *, int) const override
    {
        static const QHash<QByteArray, QString> words{{"hours", QStringLiteral("Stunden")},
                                                      {"minutes.short", QStringLiteral("Min.")},
                                                      {"seconds.short", QStringLiteral("Sek.")},
                                                      {"time.left", QStringLiteral("übrig")}};
        return words.value(key);
    }
    // No file is loaded, so the base class would call this table empty.
    bool isEmpty() const override { return false; }
};

} // namespace

class TestDurations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests. Without the table qtTrId() would return the bare keys, and the
    // literal texts expected below would not match.
    void initTestCase() { Platform::Localization::install(*QCoreApplication::instance()); }
    // Runs before every test and every table row, so the German locale set in one test does not
    // reach the next.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void formatters_data()
    {
        // Each of the eight text columns belongs to one formatter call in formatters(). The first
        // two are pure clock texts without keys and are compared without expand().
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("showSeconds");
        QTest::addColumn<QString>("spelled");
        QTest::addColumn<QString>("spelledShowSeconds");
        QTest::addColumn<QString>("shortForm");
        QTest::addColumn<QString>("lettersTimeLeft");
        QTest::addColumn<QString>("minutesOrClock");
        QTest::addColumn<QString>("largestUnit");

        QTest::newRow("0") << 0.0 << "00:00" << "00:00" << "00 {minutes} 00 {seconds}"
                           << "00 {minutes} 00 {seconds}" << "00 {minutes.short}, 00 {seconds.short}"
                           << "00 {minutes.short} 00{seconds.letter} {time.left}" << "00{seconds.letter}"
                           << "0{seconds.letter}";
        QTest::newRow("59") << 59.0 << "00:59" << "00:59" << "00 {minutes} 59 {seconds}"
                            << "00 {minutes} 59 {seconds}" << "00 {minutes.short}, 59 {seconds.short}"
                            << "00 {minutes.short} 59{seconds.letter} {time.left}" << "59{seconds.letter}"
                            << "59{seconds.letter}";
        // From one minute on the plain form drops the seconds, so 60 gives "01" where 59 gives
        // "00:59". The largest unit is not padded: "1", not "01".
        QTest::newRow("60") << 60.0 << "01" << "01:00" << "01 {minutes}" << "01 {minutes} 00 {seconds}"
                            << "01 {minutes.short}, 00 {seconds.short}"
                            << "01 {minutes.short} 00{seconds.letter} {time.left}" << "01{minutes.letter}"
                            << "1{minutes.letter}";
        // From one hour on the short forms move from minutes and seconds to hours and minutes, and
        // the minutes-or-clock form changes from a unit letter to a clock.
        QTest::newRow("3600") << 3600.0 << "01:00" << "01:00:00" << "01 {hours} 00 {minutes}"
                              << "01 {hours} 00 {minutes} 00 {seconds}" << "01 {hours}, 00 {minutes.short}"
                              << "01{hours.letter} 00 {minutes.short} {time.left}" << "01:00"
                              << "1{hours.letter}";
        QTest::newRow("3661") << 3661.0 << "01:01" << "01:01:01" << "01 {hours} 01 {minutes}"
                              << "01 {hours} 01 {minutes} 01 {seconds}" << "01 {hours}, 01 {minutes.short}"
                              << "01{hours.letter} 01 {minutes.short} {time.left}" << "01:01"
                              << "1{hours.letter}";
        // Edge rows.
        QTest::newRow("100 hours") << 360000.0 << "100:00" << "100:00:00" << "100 {hours} 00 {minutes}"
                                   << "100 {hours} 00 {minutes} 00 {seconds}"
                                   << "100 {hours}, 00 {minutes.short}"
                                   << "100{hours.letter} 00 {minutes.short} {time.left}" << "100:00"
                                   << "100{hours.letter}";
        // The fraction is cut off, not rounded; rounding would give 60 and so "01".
        QTest::newRow("59.9") << 59.9 << "00:59" << "00:59" << "00 {minutes} 59 {seconds}"
                              << "00 {minutes} 59 {seconds}" << "00 {minutes.short}, 59 {seconds.short}"
                              << "00 {minutes.short} 59{seconds.letter} {time.left}" << "59{seconds.letter}"
                              << "59{seconds.letter}";
        QTest::newRow("61") << 61.0 << "01" << "01:01" << "01 {minutes}" << "01 {minutes} 01 {seconds}"
                            << "01 {minutes.short}, 01 {seconds.short}"
                            << "01 {minutes.short} 01{seconds.letter} {time.left}" << "01{minutes.letter}"
                            << "1{minutes.letter}";
        QTest::newRow("3599") << 3599.0 << "59" << "59:59" << "59 {minutes}" << "59 {minutes} 59 {seconds}"
                              << "59 {minutes.short}, 59 {seconds.short}"
                              << "59 {minutes.short} 59{seconds.letter} {time.left}" << "59{minutes.letter}"
                              << "59{minutes.letter}";
        // 3725 is 1 * 3600 + 2 * 60 + 5. The largest value further down splits the same way:
        // 2562047788015215 hours take 9223372036854774000 seconds, and the 784 left over are 13
        // minutes and 4 seconds.
        QTest::newRow("3725") << 3725.0 << "01:02" << "01:02:05" << "01 {hours} 02 {minutes}"
                              << "01 {hours} 02 {minutes} 05 {seconds}" << "01 {hours}, 02 {minutes.short}"
                              << "01{hours.letter} 02 {minutes.short} {time.left}" << "01:02"
                              << "1{hours.letter}";
        // Largest representable whole part: 2^63 - 1024 seconds.
        QTest::newRow("largest") << 9223372036854774784.0 << "2562047788015215:13" << "2562047788015215:13:04"
                                 << "2562047788015215 {hours} 13 {minutes}"
                                 << "2562047788015215 {hours} 13 {minutes} 04 {seconds}"
                                 << "2562047788015215 {hours}, 13 {minutes.short}"
                                 << "2562047788015215{hours.letter} 13 {minutes.short} {time.left}"
                                 << "2562047788015215:13" << "2562047788015215{hours.letter}";
        // Not a representable duration: shown as 0 seconds.
        for (const auto &[name, value] : std::initializer_list<std::pair<const char *, double>>{
                 {"nan", std::nan("")}, {"inf", inf}, {"2^63", 9223372036854775808.0}, {"1e300", 1e300}}) {
            // 2^63 is the first value that no longer fits a signed 64-bit integer, and converting
            // such a double is undefined in C++, so the range must be checked first. NaN is not
            // less than 0 and so belongs in this group, not with the negative values.
            QTest::newRow(name) << value << "00:00" << "00:00" << "00 {minutes} 00 {seconds}"
                                << "00 {minutes} 00 {seconds}" << "00 {minutes.short}, 00 {seconds.short}"
                                << "00 {minutes.short} 00{seconds.letter} {time.left}" << "00{seconds.letter}"
                                << "0{seconds.letter}";
        }
        // A negative duration (a server's "unknown", or a bad record) is no time at all.
        for (const auto &[name, value] : std::initializer_list<std::pair<const char *, double>>{
                 {"-0.5", -0.5}, {"-1", -1.0}, {"-5", -5.0}, {"-3661", -3661.0}, {"-2^63", -9223372036854775808.0},
                 {"-1e300", -1e300}, {"-inf", -inf}}) {
            // The sign must be judged before the fraction is cut off, or -0.5 would become 0 and
            // show "00:00". It also comes before the range check: -inf gives empty text, while inf
            // gives zero seconds.
            QTest::newRow(name) << value << "" << "" << "" << "" << "" << "" << "" << "";
        }
    }
    void formatters()
    {
        QFETCH(double, seconds);
        QFETCH(QString, plain);
        QFETCH(QString, showSeconds);
        QFETCH(QString, spelled);
        QFETCH(QString, spelledShowSeconds);
        QFETCH(QString, shortForm);
        QFETCH(QString, lettersTimeLeft);
        QFETCH(QString, minutesOrClock);
        QFETCH(QString, largestUnit);

        // The second argument adds the seconds, the third spells out the units. For 3725 the four
        // calls give "01:02", "01:02:05", "01 hours 02 minutes" and the same with "05 seconds".
        QCOMPARE(formatHoursMinutesSeconds(seconds, false, false), plain);
        QCOMPARE(formatHoursMinutesSeconds(seconds, true, false), showSeconds);
        QCOMPARE(formatHoursMinutesSeconds(seconds, false, true), expand(spelled));
        QCOMPARE(formatHoursMinutesSeconds(seconds, true, true), expand(spelledShowSeconds));
        QCOMPARE(formatDurationShort(seconds, false, false), expand(shortForm));
        QCOMPARE(formatDurationShort(seconds, true, true), expand(lettersTimeLeft));
        QCOMPARE(formatMinutesOrClock(seconds), expand(minutesOrClock));
        QCOMPARE(formatLargestUnit(seconds), expand(largestUnit));
    }

    void otherFlagCombinationsOfTheShortForm()
    {
        // The table sets both flags alike and would not notice if they were swapped. Alone, the
        // first one uses letters for hours and seconds and drops the comma; the second one just
        // appends the closing word.
        QCOMPARE(formatDurationShort(3661, true, false), expand("01{hours.letter} 01 {minutes.short}"));
        QCOMPARE(formatDurationShort(59, true, false), expand("00 {minutes.short} 59{seconds.letter}"));
        QCOMPARE(formatDurationShort(3661, false, true), expand("01 {hours}, 01 {minutes.short} {time.left}"));
        QCOMPARE(formatDurationShort(59, false, true), expand("00 {minutes.short}, 59 {seconds.short} {time.left}"));
    }

    void englishTexts()
    {
        // Literal texts are needed here because expand() reads the same string table as the
        // formatters, so a wrong word there would match itself. 2160 seconds are 36 minutes
        // exactly, and below an hour the seconds are still shown as "00s".
        QCOMPARE(formatDurationShort(2160, true, true), QStringLiteral("36 min 00s left"));
        QCOMPARE(formatDurationShort(3725, false, false), QStringLiteral("01 hours, 02 min"));
        QCOMPARE(formatHoursMinutesSeconds(3725, false, true), QStringLiteral("01 hours 02 minutes"));
        QCOMPARE(formatMinutesOrClock(300), QStringLiteral("05m"));
        QCOMPARE(formatLargestUnit(7200), QStringLiteral("2h"));
    }

    void unitsComeFromTheAppsStringTable()
    {
        // The app has no German texts: a German desktop sees English durations beside English
        // texts, never a mix.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Austria));
        QCOMPARE(formatDurationShort(59, false, true), QStringLiteral("00 min, 59 sec left"));
        QCOMPARE(formatDurationShort(3725, false, false), QStringLiteral("01 hours, 02 min"));
        // The last word of the duration must be the very text that a screen gets for the same key.
        QCOMPARE(formatDurationShort(59, false, true).section(u' ', -1), qtTrId("time.left"));
        // A table that has the words gives them to the durations and the screens alike.
        GermanUnits german;
        // Qt asks the translator installed last first, so these words win over the app's own.
        QCoreApplication::installTranslator(&german);
        QCOMPARE(formatDurationShort(59, false, true), QStringLiteral("00 Min., 59 Sek. übrig"));
        QCOMPARE(formatDurationShort(3725, false, false), QStringLiteral("01 Stunden, 02 Min."));
        QCOMPARE(qtTrId("time.left"), QStringLiteral("übrig"));
        // Translators are shared by the whole application and init() resets the locale alone, so
        // this table has to be taken out before English texts are compared again.
        QCoreApplication::removeTranslator(&german);
        QCOMPARE(formatLargestUnit(7200), QStringLiteral("2h"));
    }

    void formattersForQml()
    {
        DurationFormatter formatter;
        QString text;
        // The method is looked up by name and argument types at run time, as QML does. The call
        // returns false if the formatter is not invokable or its signature differs, hence the
        // QVERIFY around it.
        QVERIFY(QMetaObject::invokeMethod(&formatter, "formatLargestUnit", Q_RETURN_ARG(QString, text),
                                          Q_ARG(double, 3600.0)));
        QCOMPARE(text, formatLargestUnit(3600));
        QVERIFY(QMetaObject::invokeMethod(&formatter, "formatDurationShort", Q_RETURN_ARG(QString, text),
                                          Q_ARG(double, 59.0), Q_ARG(bool, true), Q_ARG(bool, true)));
        QCOMPARE(text, formatDurationShort(59, true, true));
    }
};

// The QCoreApplication made here is the instance that initTestCase() installs the string table on.
QTEST_GUILESS_MAIN(TestDurations)

#include "tst_durations.moc"
