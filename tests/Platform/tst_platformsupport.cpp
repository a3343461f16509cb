/*
 * Checks that tokens are taken out of URLs and log text, that log categories filter and are
 * captured as expected, and that string keys and build values resolve. Qt Test runs the slots in
 * declaration order, and each slot named with _data fills the rows its partner reads with QFETCH,
 * one run per row. The log handler, the filter rules and the installed string table belong to the
 * whole process, so what one slot leaves behind is there for the next.
 */
#include "Platform/AppInfo.h"
#include "Platform/Localization.h"
#include "Platform/Log.h"
#include "Platform/Redaction.h"
#include "Support/LogCapture.h"

#include <QThread>
#include <map>
#include <QtTest>

// URL redaction, log categories and their capture, the string table and the app's own values.
class TestPlatformSupport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void redactedUrl_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no query") << QUrl(QStringLiteral("https://abs.example.org/api/items/li_1"))
                                  << "https://abs.example.org/api/items/li_1";
        QTest::newRow("token among others")
            << QUrl(QStringLiteral("https://abs.example.org/api/items/li_1/cover?width=400&token=abc.def&x=1"))
            << "https://abs.example.org/api/items/li_1/cover?width=400&token=REDACTED&x=1";
        // The name is matched without regard to case but written back as it came: TOKEN stays
        // TOKEN and only its value changes.
        QTest::newRow("upper-case name") << QUrl(QStringLiteral("http://127.0.0.1:1/a?TOKEN=s3cret"))
                                         << "http://127.0.0.1:1/a?TOKEN=REDACTED";
        // %74 is the letter t, so the name has to be recognised in its decoded form, and the
        // result shows it decoded.
        QTest::newRow("encoded name") << QUrl(QStringLiteral("http://127.0.0.1:1/a?%74oken=s3cret"))
                                      << "http://127.0.0.1:1/a?token=REDACTED";
        QTest::newRow("twice") << QUrl(QStringLiteral("http://h/a?token=one&token=two"))
                               << "http://h/a?token=REDACTED&token=REDACTED";
        // User name and password vanish altogether instead of being masked. The name must match as
        // a whole, so tokens keeps its value.
        QTest::newRow("user info") << QUrl(QStringLiteral("https://user:s3cret@h/a?tokens=kept"))
                                   << "https://h/a?tokens=kept";
        // %26 is an encoded ampersand inside the value of q. Decoding it on the way would split
        // that value into two items, so the other items must come back still encoded.
        QTest::newRow("encoded value kept") << QUrl(QStringLiteral("http://h/a?q=a%26b%20c&token=x"))
                                            << "http://h/a?q=a%26b%20c&token=REDACTED";
    }
    void redactedUrl()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, expected);
        QCOMPARE(Platform::redactedUrl(url), expected);
    }

    void redactUrlsInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // In free text the value runs on across the dot and ends at the space, so the rest of the
        // sentence survives.
        QTest::newRow("url in a line") << "Opening http://h/t.mp3?token=s3cret.x failed"
                                       << "Opening http://h/t.mp3?token=REDACTED failed";
        // The closing quote also ends the value and has to remain.
        QTest::newRow("after other items") << "'http://h/a?x=1&token=s3cret'"
                                           << "'http://h/a?x=1&token=REDACTED'";
        QTest::newRow("bearer header") << "Authorization: Bearer s3cret.x, next"
                                       << "Authorization: Bearer REDACTED, next";
        QTest::newRow("nothing to hide") << "tokens=3 played" << "tokens=3 played";
    }
    void redactUrlsInText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Platform::redactUrlsInText(text), expected);
    }

    void everyLogLineOfTheProcessIsRedacted()
    {
        // The capture exists before the redacting handler is installed, and the checks require
        // that the text it records has already lost the token.
        TestSupport::LogCapture capture;
        Platform::installRedactingMessageHandler();
        // A library's own line, such as Qt Quick's when an image fails to load.
        qWarning("Error transferring http://h/api/items/1/cover?width=400&token=s3cret - server replied: Not Found");
        QVERIFY(!capture.contains(QStringLiteral("s3cret")));
        QVERIFY(capture.contains(QStringLiteral("cover?width=400&token=REDACTED")));
    }

    void logCaptureRecordsCategoryLevelAndMessage()
    {
        // Qt hands out the current message handler only when another is installed, so it is
        // swapped out and put straight back. The same is done after the block to see that the
        // capture restored this very handler.
        QtMessageHandler before = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(before);
        {
            TestSupport::LogCapture capture;
            capture.setForwarding(false);
            qCInfo(Platform::Log::audioPlayer, "Playing %s at %d", "li_1", 42);
            qCWarning(Platform::Log::sessionImport, "Server refused %s", "sync");
            qCCritical(Platform::Log::download, "Moving %s failed", "li_2_0");
            // Lines from other threads must be captured too. Waiting for the thread makes sure its
            // line is recorded before the lines are read, and that it has ended before the pointer
            // deletes it.
            std::unique_ptr<QThread> other(
                QThread::create([] { qCInfo(Platform::Log::item, "from a worker"); }));
            other->start();
            QVERIFY(other->wait(5000));

            const auto lines = capture.lines();
            // Three lines from this thread and one from the worker, in the order they were logged.
            QCOMPARE(lines.size(), 4);
            QCOMPARE(lines[0].category, QStringLiteral("io.qvb.hearthlark.AudioPlayer"));
            QCOMPARE(lines[0].level, QtInfoMsg);
            QCOMPARE(lines[0].message, QStringLiteral("Playing li_1 at 42"));
            // The text is matched as a part of the message, which reads "Server refused sync" in
            // full.
            QVERIFY(capture.contains(QStringLiteral("io.qvb.hearthlark.SessionImport"), QtWarningMsg,
                                     QStringLiteral("refused sync")));
            QCOMPARE(capture.lines(QStringLiteral("io.qvb.brindlewick.Download"), QtCriticalMsg).size(), 1);
            QCOMPARE(capture.lines(QStringLiteral("io.qvb.brindlewick.Item")).size(), 1);
            QCOMPARE(capture.lines(QStringLiteral("io.qvb.hearthlark.OfflineProgress")).size(), 0);
            QVERIFY(!capture.contains(QStringLiteral("s3cret")));
            capture.clear();
            QVERIFY(capture.lines().isEmpty());
        }
        QtMessageHandler after = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(after);
        QVERIFY(after == before);
    }

    void logIsQuietUntilRulesSwitchInfoOn_data()
    {
        QTest::addColumn<QString>("name");
        // False for the two brindlewick categories: the first rule set below names only the
        // hearthlark prefix, so it must leave them quiet.
        QTest::addColumn<bool>("infoWithHearthlarkRule");
        QTest::newRow("player") << "io.qvb.hearthlark.AudioPlayer" << true;
        QTest::newRow("progress") << "io.qvb.hearthlark.OfflineProgress" << true;
        QTest::newRow("import") << "io.qvb.hearthlark.SessionImport" << true;
        QTest::newRow("platform") << "io.qvb.hearthlark.Platform" << true;
        QTest::newRow("audio engine") << "io.qvb.hearthlark.AudioEngine" << true;
        QTest::newRow("download") << "io.qvb.brindlewick.Download" << false;
        QTest::newRow("item") << "io.qvb.brindlewick.Item" << false;
    }
    void logIsQuietUntilRulesSwitchInfoOn()
    {
        QFETCH(QString, name);
        QFETCH(bool, infoWithHearthlarkRule);
        const std::map<QString, const QLoggingCategory *> categories{
            {QStringLiteral("io.qvb.hearthlark.AudioPlayer"), &Platform::Log::audioPlayer()},
            {QStringLiteral("io.qvb.hearthlark.OfflineProgress"), &Platform::Log::offlineProgress()},
            {QStringLiteral("io.qvb.hearthlark.SessionImport"), &Platform::Log::sessionImport()},
            {QStringLiteral("io.qvb.hearthlark.Platform"), &Platform::Log::platform()},
            {QStringLiteral("io.qvb.hearthlark.AudioEngine"), &Platform::Log::audioEngine()},
            {QStringLiteral("io.qvb.brindlewick.Download"), &Platform::Log::download()},
            {QStringLiteral("io.qvb.brindlewick.Item"), &Platform::Log::item()},
        };
        // Checked first because at() throws for a name that is not in the map.
        QVERIFY2(categories.count(name), qPrintable(name));
        const QLoggingCategory &category = *categories.at(name);
        // By default: warnings and errors only.
        QVERIFY(!category.isInfoEnabled());
        QVERIFY(!category.isDebugEnabled());
        QVERIFY(category.isWarningEnabled());
        QVERIFY(category.isCriticalEnabled());
        // The rules QT_LOGGING_RULES carries switch info on by category.
        QLoggingCategory::setFilterRules(QStringLiteral("io.qvb.hearthlark.*.info=true"));
        QCOMPARE(category.isInfoEnabled(), infoWithHearthlarkRule);
        // Each call replaces the rules set before. This wider pattern covers both prefixes, so
        // Download, still off under the previous rule, now has info on.
        QLoggingCategory::setFilterRules(QStringLiteral("io.qvb.*.info=true"));
        QVERIFY(category.isInfoEnabled());
        // Drops the rules again, so that the category is back at its default for the capture check
        // and for the next row.
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!category.isInfoEnabled());
        // A capture sees the info lines while it lives.
        {
            TestSupport::LogCapture capture;
            QVERIFY(category.isInfoEnabled());
        }
        // The capture's end must also undo its switching on of info.
        QVERIFY(!category.isInfoEnabled());
    }

    void stringTableLooksUpKeysAndShowsMissingOnes()
    {
        // Before the table is installed a key shows as itself.
        QCOMPARE(qtTrId("offline.disable"), QStringLiteral("offline.disable"));
        // Installing a second time must be harmless, and a German locale beforehand must not keep
        // the English texts from being found below.
        Platform::Localization::install(*QCoreApplication::instance(), QLocale(QLocale::German, QLocale::Germany));
        Platform::Localization::install(*QCoreApplication::instance());
        QCOMPARE(qtTrId("offline.disable"), QStringLiteral("Go online"));
        QCOMPARE(qtTrId("title.offline"), QStringLiteral("Offline"));
        QCOMPARE(qtTrId("account.manage"), QStringLiteral("Manage account"));
        // An unknown key still shows as itself once the table is in place, so a missing text is
        // visible and not blank.
        QCOMPARE(qtTrId("no.such.key"), QStringLiteral("no.such.key"));
    }

    void appInfoComesFromTheBuild()
    {
        // The macro comes from the build settings and has to be a string literal, since
        // QStringLiteral takes nothing else.
        QCOMPARE(Platform::AppInfo::version(), QStringLiteral(HEARTHLARK_TEST_VERSION));
        QVERIFY(!Platform::AppInfo::build().isEmpty());
        QCOMPARE(Platform::AppInfo::infoListText(QStringLiteral("CFBundleShortVersionString")),
                 Platform::AppInfo::version());
        QCOMPARE(Platform::AppInfo::infoListText(QStringLiteral("CFBundleVersion")), Platform::AppInfo::build());
        // A missing key gives a readable word instead of an empty string.
        QCOMPARE(Platform::AppInfo::infoListText(QStringLiteral("NoSuchKey")), QStringLiteral("unknown"));
    }
};

// Creates a QCoreApplication without needing a display; the string table test dereferences that
// instance.
QTEST_GUILESS_MAIN(TestPlatformSupport)
#include "tst_platformsupport.moc"
