#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <optional>
#include <string>

namespace TestSupport {

// Runs the event loop until the task has finished (or the timeout passes) and returns its result;
// rethrows what the task threw. QCoro 0.8 has no waitFor of its own.
template <typename T>
T waitFor(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    auto running = wrapper();
    if (!done) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("task timed out");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void waitFor(QCoro::Task<void> task, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    waitFor(wrapped(std::move(task)), timeout);
}

// Path of a recorded server answer.
QString fixturePath(const QString &name);
QByteArray readFixture(const QString &name);

// Runs a command line tool while the event loop keeps running (so that this process can answer
// the tool's D-Bus calls) and gives its standard output, trimmed; none when it failed or took
// longer than ten seconds.
std::optional<QString> runTool(const QString &program, const QStringList &args);

// The file names of the shared libraries that the process `pid` has loaded ("libQt6Core.so.6", ...).
QStringList loadedLibraries(qint64 pid);
// Whether such a list holds the library whose file name starts with `name` ("libmpv.so").
bool holdsLibrary(const QStringList &loaded, const char *name);

// Starts this test executable again under dbus-run-session, on a session bus of its own (read
// from the configuration file `busConfig` when one is given), with the same arguments. Returns
// only when that could not start, with the exit status to give back.
int rerunOnPrivateBus(int argc, char *argv[], const std::string &busConfig = {});

} // namespace TestSupport
