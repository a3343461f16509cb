#include "App/Components/LiveItemStates.h"
#include "App/Integration/PlayMediaCommand.h"
#include "App/Shell/AppDelegate.h"
#include "Platform/AppInfo.h"
#include "Platform/Localization.h"
#include "Platform/Redaction.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTextStream>

#include <clocale>
#include <cstring>
#include <optional>

namespace {

void describeApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("hearthlark"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("qvb.io"));
    QCoreApplication::setApplicationVersion(Platform::AppInfo::version());
}

// `--play-media NAME` (or `--play-media=NAME`): the name to play, when given.
std::optional<QString> playMediaArgument(int argc, char *argv[], bool &malformed)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--play-media") == 0) {
            if (i + 1 >= argc) {
                malformed = true;
                return std::nullopt;
            }
            return QString::fromLocal8Bit(argv[i + 1]);
        }
        if (std::strncmp(arg, "--play-media=", 13) == 0)
            return QString::fromLocal8Bit(arg + 13);
    }
    return std::nullopt;
}

int playMedia(int argc, char *argv[], const QString &name)
{
    QCoreApplication app(argc, argv);
    describeApplication();
    QTextStream out(stdout);
    QTextStream err(stderr);
    App::PlayMediaCommand command(QDBusConnection::sessionBus(), out, err);
    return command.run(name);
}

} // namespace

int main(int argc, char *argv[])
{
    bool malformed = false;
    if (const auto name = playMediaArgument(argc, argv, malformed))
        return playMedia(argc, argv, *name);
    if (malformed) {
        QTextStream(stderr) << "usage: hearthlark [--play-media NAME]\n";
        return 64;
    }

    QGuiApplication app(argc, argv);
    describeApplication();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Hearthlark"));
    // libmpv refuses to start under a locale whose decimal separator is not a dot.
    std::setlocale(LC_NUMERIC, "C");

    Platform::installRedactingMessageHandler();
    Platform::Localization::install(app);
    // Every list of items shows the progress, download status and player state of its rows.
    App::LiveItemStates::install();

    App::AppDelegate delegate;
    delegate.startVoiceAssistantService();

    // The screens are drawn for the Basic style, which renders alike offscreen and on a display.
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Hearthlark/Main.qml")));
    return app.exec();
}
