/*
 * Helpers for tests that need recorded answers, command line tools, a look at loaded libraries or
 * a session bus of their own. runTool() keeps this process answering events while the tool runs,
 * and rerunOnPrivateBus() replaces the process altogether. A missing fixture ends the test run,
 * whereas a failing tool or an unreadable process gives an empty result that the caller has to
 * check.
 */
#include "Support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace TestSupport {

QString fixturePath(const QString &name)
{
    // The macro must expand to a string literal, since it is joined with "/" while compiling.
    return QStringLiteral(HEARTHLARK_FIXTURES_DIR "/") + name;
}

QByteArray readFixture(const QString &name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QStringList loadedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        // Anonymous mappings have no path and are skipped. ".so" may stand anywhere in the line,
        // so that versioned names such as "libQt6Core.so.6" count too.
        if (path < 0 || !line.contains(".so"))
            continue;
        const QString name = QFileInfo(QString::fromLocal8Bit(line.mid(path))).fileName();
        // A library is usually mapped in several segments, one line each, but is listed once.
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

bool holdsLibrary(const QStringList &loaded, const char *name)
{
    return std::any_of(loaded.cbegin(), loaded.cend(),
                       [name](const QString &file) { return file.startsWith(QLatin1String(name)); });
}

std::optional<QString> runTool(const QString &program, const QStringList &args)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // finished is not emitted for a program that could not start, so the error has to end the loop
    // as well.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    process.start(program, args);
    loop.exec();
    // Still running here means that the loop was ended before the tool was, normally by the timer.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))),
                 process.readAllStandardError().constData());
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

int rerunOnPrivateBus(int argc, char *argv[], const std::string &busConfig)
{
    // The real path of the executable, so the new start does not depend on how argv[0] was
    // written.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string configArg = "--config-file=" + busConfig;
    // These pointers refer to `self`, `configArg` and argv, which must stay alive and unchanged
    // until execvp. "--" keeps the test's own options from being read by dbus-run-session, and
    // execvp needs the null at the end.
    std::vector<char *> args{const_cast<char *>("dbus-run-session")};
    if (!busConfig.empty())
        args.push_back(configArg.data());
    args.push_back(const_cast<char *>("--"));
    args.push_back(self.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("dbus-run-session", args.data());
    std::perror("dbus-run-session");
    return 1;
}

} // namespace TestSupport
