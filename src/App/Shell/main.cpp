// The `hearthlark` program. It links Qt Core and D-Bus alone, which is all its command-line
// entries need (--help, --version, and --play-media, which asks the running app over the session
// bus); the window and everything behind it are in libhearthlark-app.so beside the program,
// loaded only when the window is to be shown.

#include "App/Integration/PlayMediaCommand.h"
#include "Platform/AppInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QTextStream>

#include <cstdio>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <utility>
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
    "  -v, --version      print the version and exit.\n"
    "  -h, --help         print this help and exit.\n"
    "\n"
    "Exit status 64 for options it does not know. Qt's own window options (-platform, -display,\n"
    "-qwindowgeometry, ...) are passed on to the window.\n";

struct Command {
    enum class Kind { window, help, version, playMedia, malformed };
    Kind kind = Kind::window;
    QString name;  // playMedia
    QString error; // malformed
};

// Options that QGuiApplication reads itself: accepted here and left on the command line for it.
// Each with whether it takes a value.
constexpr std::pair<const char *, bool> windowOptions[] = {
    {"platform", true},      {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},      {"qwindowtitle", true},  {"display", true},
    {"session", true},       {"qmljsdebugger", true},      {"reverse", false},
};

Command parse(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser parser;
    // Qt's window options are words after a single dash ("-platform"), as are -h and -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")});
    const QCommandLineOption versionOption(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption playMediaOption(QStringLiteral("play-media"), QString(), QStringLiteral("NAME"));
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    parser.addOption(playMediaOption);
    for (const auto &[name, takesValue] : windowOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        if (takesValue)
            option.setValueName(QStringLiteral("VALUE"));
        parser.addOption(option);
    }

    const bool parsed = parser.parse(arguments);
    // Help and version answer whatever else the line holds, as Qt programs do.
    if (parser.isSet(helpOption))
        return {Command::Kind::help, {}, {}};
    if (parser.isSet(versionOption))
        return {Command::Kind::version, {}, {}};
    if (!parsed)
        return {Command::Kind::malformed, {}, parser.errorText()};
    if (!parser.positionalArguments().isEmpty())
        return {Command::Kind::malformed, {},
                QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first())};
    if (parser.isSet(playMediaOption)) {
        const QString name = parser.value(playMediaOption);
        // Nothing to search for: a usage error, never a request the app would have to refuse.
        if (name.trimmed().isEmpty())
            return {Command::Kind::malformed, {}, QStringLiteral("--play-media needs a name to search for.")};
        return {Command::Kind::playMedia, name, {}};
    }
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
    // Beside the program in a build tree, in the private library folder once installed.
    void *handle = nullptr;
    std::string error = "libhearthlark-app.so is neither beside the program nor in its library folder";
    for (const QString &candidate : Platform::AppInfo::moduleFolders(QString::fromLocal8Bit(folder->c_str()))) {
        const std::string library = candidate.toLocal8Bit().toStdString() + "/libhearthlark-app.so";
        if (::access(library.c_str(), F_OK) != 0)
            continue;
        handle = ::dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle)
            error = ::dlerror();
        break;
    }
    if (!handle) {
        std::fprintf(stderr, "hearthlark: %s\n", error.c_str());
        return cannotStart;
    }
    using Run = int (*)(int, char **);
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
        std::fprintf(stderr, "hearthlark: %s\n", qUtf8Printable(command.error));
        std::fputs(usage, stderr);
        return usageError;
    case Command::Kind::window:
        break;
    }
    return showWindow(argc, argv);
}
