// The `hearthlark` program. It links Qt Core and D-Bus alone, which is all its command-line
// entries need (--help, --version, and --play-media, which asks the running app over the session
// bus); the window and everything behind it are in libhearthlark-app.so beside the program,
// loaded only when the window is to be shown.

#include "App/Integration/PlayMediaCommand.h"
#include "Platform/AppInfo.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// These are the statuses of this starter's own failures; those of --play-media come from
// PlayMediaCommand::run().
enum ExitStatus { cannotStart = 1, usageError = 64 };

constexpr const char *usage = "Usage: hearthlark [--play-media NAME | --version | --help]\n";

constexpr const char *help =
    "A player for the audiobooks and podcasts of an Audiobookshelf server.\n"
    "\n"
    "Started without options, Hearthlark opens its window; when it runs already, its window comes\n"
    "to the front instead.\n"
    "\n"
    "Options:\n"
    "  --play-media NAME  ask the running Hearthlark to play the audiobook that NAME finds.\n"
    "                     Exit status 0 when it plays, 1 when nothing is found or nothing could\n"
    "                     be played, 2 when Hearthlark is not running.\n"
    "  --version          print the version and exit.\n"
    "  --help             print this help and exit.\n";

struct Command {
    enum class Kind { window, help, version, playMedia, malformed };
    Kind kind = Kind::window;
    QString name; // playMedia
};

// Walks the arguments from the left and stops at the first option it knows, so "--version --help"
// prints the version. Unknown arguments are skipped rather than refused: "-platform xcb --help"
// still prints the help.
Command parse(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)
            return {Command::Kind::help, {}};
        if (std::strcmp(arg, "--version") == 0)
            return {Command::Kind::version, {}};
        if (std::strcmp(arg, "--play-media") == 0) {
            // The next argument is the name whatever it looks like, so "--play-media --help"
            // searches for "--help"; only a missing one is malformed.
            if (i + 1 >= argc)
                return {Command::Kind::malformed, {}};
            return {Command::Kind::playMedia, QString::fromLocal8Bit(argv[i + 1])};
        }
        // 13 is the length of "--play-media=", so "--play-media=abc" gives the name "abc".
        if (std::strncmp(arg, "--play-media=", 13) == 0)
            return {Command::Kind::playMedia, QString::fromLocal8Bit(arg + 13)};
    }
    // Anything else is for the window (Qt's own options such as -platform among it).
    return {};
}

int playMedia(int argc, char *argv[], const QString &name)
{
    // Qt D-Bus needs an application object before the connection is used; one without a window is
    // enough here.
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    App::PlayMediaCommand command(QDBusConnection::sessionBus(), out, err);
    return command.run(name);
}

// The folder of this program's own file.
std::optional<std::string> programFolder()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink() cuts a long path without an error and adds no terminating null, so a result that
    // fills the whole buffer may be incomplete and is refused.
    if (length <= 0 || size_t(length) >= path.size())
        return std::nullopt;
    path.resize(size_t(length));
    // Keeps what stands before the last slash: "/opt/app/hearthlark" gives "/opt/app".
    return path.substr(0, path.rfind('/'));
}

int showWindow(int argc, char *argv[])
{
    const auto folder = programFolder();
    if (!folder) {
        std::fputs("hearthlark: cannot tell where the program lies\n", stderr);
        return cannotStart;
    }
    const std::string library = *folder + "/libhearthlark-app.so";
    // The full path makes dlopen() take this very file instead of searching the library folders.
    // The handle is never closed, since the window's code runs out of the library.
    void *handle = ::dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "hearthlark: %s\n", ::dlerror());
        return cannotStart;
    }
    using Run = int (*)(int, char **);
    // dlsym() looks for exactly this unmangled name, and the cast is unchecked, so the library
    // must export it with C linkage and the signature of Run.
    const auto run = reinterpret_cast<Run>(::dlsym(handle, "hearthlarkRunApp"));
    if (!run) {
        std::fprintf(stderr, "hearthlark: %s\n", ::dlerror());
        return cannotStart;
    }
    return run(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    // Parsed before an application object exists, so help and version need neither a display nor a
    // session bus.
    const Command command = parse(argc, argv);
    switch (command.kind) {
    case Command::Kind::help:
        std::fputs(usage, stdout);
        std::fputs(help, stdout);
        return 0;
    case Command::Kind::version:
        std::printf("hearthlark %s (build %s)\n", qUtf8Printable(Platform::AppInfo::version()),
                    qUtf8Printable(Platform::AppInfo::build()));
        return 0;
    case Command::Kind::playMedia:
        return playMedia(argc, argv, command.name);
    case Command::Kind::malformed:
        // Requested help goes to standard output, while misuse goes to standard error with its own
        // status, so a script can tell them apart.
        std::fputs(usage, stderr);
        return usageError;
    case Command::Kind::window:
        break;
    }
    return showWindow(argc, argv);
}
