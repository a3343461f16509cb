/*
 * Checks CredentialStore with a keyring on the session bus and without one, starting the test
 * executable again where a result must come from a process that shares no memory with the writer.
 * main() looks at the arguments before Qt Test does: a helper run calls one child function and
 * returns its result as the exit code, which runChild() hands to the test slot. The expected
 * secret travels in the environment, not on the command line. The slots also scan the user's
 * folders with filesHolding(), so a secret written there as plain bytes fails the test.
 */
#include "Platform/CredentialStore.h"
#include "Platform/Log.h"
#include "Support/LogCapture.h"

#include <QDirIterator>
#include <QProcess>
#include <QUuid>
#include <QtTest>

using Platform::CredentialStore;

// The test starts its own executable again to look at the keyring from a new process:
//   --read <key>        exit 0 when the stored value equals $HEARTHLARK_EXPECTED, 2 when absent, 1 else
//   --no-keyring <key>  run against a bus without a keyring; exit 0 when the memory fallback holds
namespace {

// Parent and helper runs use the same service name, so a key written by one is looked up in the
// same place by the other.
const QString service = QStringLiteral("io.qvb.hearthlark.tests");

int childRead(const QString &key)
{
    CredentialStore store(service);
    const auto value = store.read(key);
    // Asked before the value is judged: without a keyring a new process finds nothing, and exit
    // code 2 would then pass for a proper removal.
    if (!store.isPersistent())
        return 3;
    if (!value)
        return 2;
    return *value == qEnvironmentVariable("HEARTHLARK_EXPECTED") ? 0 : 1;
}

// Each failed step has its own code from 10 to 16, so the number in the parent's failed comparison
// tells which step broke.
int childWithoutKeyring(const QString &key)
{
    const QString secret = qEnvironmentVariable("HEARTHLARK_EXPECTED");
    // Starts before the store is built, so a warning from the constructor or the first read is
    // counted too.
    TestSupport::LogCapture capture;
    CredentialStore store(service);
    store.setTimeout(std::chrono::seconds(10));
    if (store.read(key))
        return 10;
    store.write(key, secret);
    if (store.isPersistent())
        return 11;
    if (store.read(key) != secret)
        return 12;
    store.write(key, secret + QStringLiteral("2"));
    if (store.read(key) != secret + QStringLiteral("2"))
        return 13;
    store.remove(key);
    if (store.read(key))
        return 14;
    const auto warnings = capture.lines(QStringLiteral("io.qvb.hearthlark.Platform"), QtWarningMsg);
    // Four reads, two writes and one remove have run by now, and exactly one warning may have come
    // of them; none at all fails as well.
    if (warnings.size() != 1)
        return 15;
    // The secret is the beginning of the second value, so one search covers both writes.
    if (capture.contains(secret))
        return 16;
    return 0;
}

QStringList filesHolding(const QByteArray &needle)
{
    QStringList roots = {QDir::homePath()};
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        if (!qEnvironmentVariableIsEmpty(name))
            roots.append(qEnvironmentVariable(name));
    QStringList found;
    for (const QString &root : roots) {
        // Without Hidden the iterator would neither list dot files nor enter folders such as
        // .config. An XDG folder inside the home folder is walked twice, which can only repeat a
        // name in a list expected to be empty.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
                found.append(file.fileName());
        }
    }
    return found;
}

} // namespace

class TestCredentialStore : public QObject {
    Q_OBJECT
private:
    // Returns the child's exit code, or a negative number no helper uses: -1 when it did not start
    // or finish within 60 seconds, -2 when it crashed. The environment is a copy, so the secret
    // does not enter the parent's own.
    int runChild(const QString &mode, const QString &key, const QString &expected, QProcessEnvironment env,
                 QByteArray *output = nullptr)
    {
        env.insert(QStringLiteral("HEARTHLARK_EXPECTED"), expected);
        QProcess child;
        child.setProcessEnvironment(env);
        // Log lines go to standard error by default; merging the channels lets the caller search
        // them along with standard output.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {mode, key});
        if (!child.waitForFinished(60000))
            return -1;
        if (output)
            *output = child.readAll();
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
    }

private Q_SLOTS:
    void aWrittenTokenComesBackInANewProcessAndIsInNoFile()
    {
        // A fresh key for each run, since the first read must find nothing even if an earlier run
        // stopped before its remove.
        const QString key = QStringLiteral("token-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString token = QStringLiteral("eyJ.") + QUuid::createUuid().toString(QUuid::Id128);
        const auto env = QProcessEnvironment::systemEnvironment();

        CredentialStore store(service);
        QCOMPARE(store.read(key), std::nullopt);
        QVERIFY2(store.isPersistent(), "no keyring answered: run the tests through scripts/test");
        store.write(key, token);
        QVERIFY(store.isPersistent());
        QCOMPARE(store.read(key), token);

        QCOMPARE(runChild(QStringLiteral("--read"), key, token, env), 0);
        QCOMPARE(filesHolding(token.toUtf8()), QStringList());

        // Replacing and removing reach the keyring as well.
        store.write(key, token + QStringLiteral("b"));
        QCOMPARE(runChild(QStringLiteral("--read"), key, token + QStringLiteral("b"), env), 0);
        store.remove(key);
        QCOMPARE(store.read(key), std::nullopt);
        // The child returns 2 before it compares anything, so the expected token passed here plays
        // no part.
        QCOMPARE(runChild(QStringLiteral("--read"), key, token, env), 2);
        QVERIFY(store.isPersistent());
    }

    void withoutAKeyringValuesStayInMemoryWithOneWarning()
    {
        const QString key = QStringLiteral("token-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString token = QStringLiteral("eyJ.") + QUuid::createUuid().toString(QUuid::Id128);
        auto env = QProcessEnvironment::systemEnvironment();
        // A session bus that is not there (and no autolaunch of a new one).
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        env.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
        QByteArray output;
        QCOMPARE(runChild(QStringLiteral("--no-keyring"), key, token, env, &output), 0);
        // The child's second value starts with the token, so this and the file scan would catch
        // either value.
        QVERIFY(!output.contains(token.toUtf8()));
        QCOMPARE(filesHolding(token.toUtf8()), QStringList());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Three arguments are the program, the mode and the key. Helper runs must branch off here,
    // because Qt Test would reject the mode as an unknown option.
    if (args.size() == 3 && args[1] == QLatin1String("--read"))
        return childRead(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("--no-keyring"))
        return childWithoutKeyring(args[2]);
    TestCredentialStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_credentialstore.moc"
