#include "Base/Model/DurationFormatting.h"
#include "Base/Model/ModuleBundle.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Replaces every "{key}" by the key's text in the module bundle, as the formatters look it up.
QString expand(const QString &pattern)
{
    static const QRegularExpression key(QStringLiteral("\\{([a-z.]+)\\}"));
    QString text = pattern;
    QRegularExpressionMatch match;
    while ((match = key.match(text)).hasMatch())
        text.replace(match.capturedStart(), match.capturedLength(),
                     ModuleBundle::shared().localizedText(match.captured(1)));
    return text;
}

constexpr double inf = std::numeric_limits<double>::infinity();

} // namespace

class TestDurations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void formatters_data()
    {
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
        QTest::newRow("60") << 60.0 << "01" << "01:00" << "01 {minutes}" << "01 {minutes} 00 {seconds}"
                            << "01 {minutes.short}, 00 {seconds.short}"
                            << "01 {minutes.short} 00{seconds.letter} {time.left}" << "01{minutes.letter}"
                            << "1{minutes.letter}";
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
            QTest::newRow(name) << value << "00:00" << "00:00" << "00 {minutes} 00 {seconds}"
                                << "00 {minutes} 00 {seconds}" << "00 {minutes.short}, 00 {seconds.short}"
                                << "00 {minutes.short} 00{seconds.letter} {time.left}" << "00{seconds.letter}"
                                << "0{seconds.letter}";
        }
        // A negative duration (a server's "unknown", or a bad record) is no time at all.
        for (const auto &[name, value] : std::initializer_list<std::pair<const char *, double>>{
                 {"-0.5", -0.5}, {"-1", -1.0}, {"-5", -5.0}, {"-3661", -3661.0}, {"-2^63", -9223372036854775808.0},
                 {"-1e300", -1e300}, {"-inf", -inf}}) {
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
        QCOMPARE(formatDurationShort(3661, true, false), expand("01{hours.letter} 01 {minutes.short}"));
        QCOMPARE(formatDurationShort(59, true, false), expand("00 {minutes.short} 59{seconds.letter}"));
        QCOMPARE(formatDurationShort(3661, false, true), expand("01 {hours}, 01 {minutes.short} {time.left}"));
        QCOMPARE(formatDurationShort(59, false, true), expand("00 {minutes.short}, 59 {seconds.short} {time.left}"));
    }

    void englishTexts()
    {
        QCOMPARE(formatDurationShort(2160, true, true), QStringLiteral("36 min 00s left"));
        QCOMPARE(formatDurationShort(3725, false, false), QStringLiteral("01 hours, 02 min"));
        QCOMPARE(formatHoursMinutesSeconds(3725, false, true), QStringLiteral("01 hours 02 minutes"));
        QCOMPARE(formatMinutesOrClock(300), QStringLiteral("05m"));
        QCOMPARE(formatLargestUnit(7200), QStringLiteral("2h"));
    }

    void lookupFollowsTheCurrentLocale()
    {
        const ModuleBundle &bundle = ModuleBundle::shared();
        QVERIFY(bundle.path().startsWith(u':'));
        QVERIFY(bundle.languages().contains(QStringLiteral("en")));

        QLocale::setDefault(QLocale(QLocale::German, QLocale::Austria));
        QCOMPARE(bundle.localizedText(QStringLiteral("minutes.short")), QStringLiteral("Min."));
        QCOMPARE(formatDurationShort(59, false, true), QStringLiteral("00 Min., 59 Sek. übrig"));
        // A language without a table falls back to English; an unknown key gives the key.
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        QCOMPARE(bundle.localizedText(QStringLiteral("minutes.short")), QStringLiteral("min"));
        QCOMPARE(bundle.localizedText(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
        QCOMPARE(bundle.localizedText(QStringLiteral("hours.letter"), QLocale(QLocale::German)), QStringLiteral("h"));
        QCOMPARE(&ModuleBundle::shared(), &bundle);
    }

    void bundleFoundInTheFirstCandidateThatHoldsIt()
    {
        QTemporaryDir empty;
        QTemporaryDir other;
        QVERIFY(QDir(other.path()).mkpath(QStringLiteral("BrindlewickKit_BWBase.bundle/fr.lproj")));
        QFile table(other.filePath(QStringLiteral("BrindlewickKit_BWBase.bundle/fr.lproj/Localizable.json")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write(R"json({"hours.letter": "h (fr)", "broken": 3})json");
        table.close();

        QVERIFY(!ModuleBundle::locate({empty.path(), QString()}).has_value());
        const std::optional<ModuleBundle> found = ModuleBundle::locate({empty.path(), other.path(), QStringLiteral(":/")});
        QVERIFY(found.has_value());
        QCOMPARE(found->localizedText(QStringLiteral("hours.letter"), QLocale(QLocale::French)), QStringLiteral("h (fr)"));
        QCOMPARE(found->localizedText(QStringLiteral("broken"), QLocale(QLocale::French)), QStringLiteral("broken"));
        // No English table here: the key itself.
        QCOMPARE(found->localizedText(QStringLiteral("hours.letter"), QLocale(QLocale::English)),
                 QStringLiteral("hours.letter"));
    }

    void missingBundleStopsTheProcess()
    {
        QTemporaryDir empty;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--locate-bundle-in"), empty.path()});
        QVERIFY(child.waitForFinished(30000));
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        QVERIFY2(child.readAllStandardError().contains("unable to find bundle named BrindlewickKit_BWBase"),
                 "fatal message missing");
    }

    void formattersForQml()
    {
        DurationFormatter formatter;
        QString text;
        QVERIFY(QMetaObject::invokeMethod(&formatter, "formatLargestUnit", Q_RETURN_ARG(QString, text),
                                          Q_ARG(double, 3600.0)));
        QCOMPARE(text, formatLargestUnit(3600));
        QVERIFY(QMetaObject::invokeMethod(&formatter, "formatDurationShort", Q_RETURN_ARG(QString, text),
                                          Q_ARG(double, 59.0), Q_ARG(bool, true), Q_ARG(bool, true)));
        QCOMPARE(text, formatDurationShort(59, true, true));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--locate-bundle-in") == 0) {
        (void)ModuleBundle::locateOrFail({QString::fromLocal8Bit(argv[2])});
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestDurations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_durations.moc"
