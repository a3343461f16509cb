// The window and everything behind it, in libhearthlark-app.so: the `hearthlark` program loads
// this library only when it is to show the window (its command-line entries run without it).

#include "App/Components/DesktopInput.h"
#include "App/Components/LiveItemStates.h"
#include "App/Shell/AppDelegate.h"
#include "App/Shell/AppWindow.h"
#include "App/Shell/FirstFrameReport.h"
#include "Platform/AppInfo.h"
#include "Platform/Localization.h"
#include "Platform/Redaction.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <clocale>

extern "C" Q_DECL_EXPORT int hearthlarkRunApp(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hearthlark"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("qvb.io"));
    QCoreApplication::setApplicationVersion(Platform::AppInfo::version());
    QGuiApplication::setApplicationDisplayName(Platform::AppInfo::displayName());
    // The app's id names its desktop entry (and so its icon and, on Wayland, the window's app id).
    QGuiApplication::setDesktopFileName(Platform::AppInfo::identifier());
    QGuiApplication::setWindowIcon(App::appIcon());
    // libmpv refuses to start under a locale whose decimal separator is not a dot.
    std::setlocale(LC_NUMERIC, "C");

    Platform::installRedactingMessageHandler();

    App::AppDelegate delegate;
    switch (delegate.startSessionServices()) {
    case App::AppDelegate::Launch::first:
        break;
    case App::AppDelegate::Launch::alreadyRunning:
        return 0;
    case App::AppDelegate::Launch::unanswered:
        return 1;
    }

    Platform::Localization::install(app);
    // Every list of items shows the progress, download status and player state of its rows.
    App::LiveItemStates::install();
    // Return presses buttons, lists take Home, End and the page keys, the wheel scrolls strips.
    App::DesktopInput::install();
    // The screens are drawn for the Basic style, which renders alike offscreen and on a display.
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Hearthlark/Main.qml")));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    App::reportFirstFrame(window);
    App::prepareAppWindow(window);
    QObject::connect(&delegate, &App::AppDelegate::activationRequested, window, [window] { App::bringToFront(window); });
    QObject::connect(window, &QQuickWindow::frameSwapped, &delegate, &App::AppDelegate::windowShown,
                     Qt::SingleShotConnection);
    // A window that is never drawn (started hidden by the desktop) does not hold the rest back.
    QTimer::singleShot(3000, &delegate, &App::AppDelegate::windowShown);
    return app.exec();
}
