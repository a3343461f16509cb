/*
 * Starts the window in a fixed order: the application object and its names, the numeric locale,
 * the termination handler, the controls style and last the QML engine. The locale is set after
 * QGuiApplication, whose constructor applies the user's locale on Unix.
 */
#include "App/Application.h"
#include "Platform/AppInfo.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

#include <clocale>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("hearthlark"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Hearthlark"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("qvb.io"));
    QGuiApplication::setApplicationVersion(Platform::AppInfo::version());
    // libmpv refuses to start under a locale whose decimal separator is not a dot.
    std::setlocale(LC_NUMERIC, "C");

    App::TerminationHandler termination;

    // A style chosen from outside wins; the fallback has to be set before QML loads the controls.
    if (QQuickStyle::name().isEmpty())
        QQuickStyle::setStyle(QStringLiteral("Basic"));

    QQmlApplicationEngine engine;
    // Queued, because load() can fail before exec() runs, when an exit() would have no effect.
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Hearthlark/qml/Main.qml")));
    return app.exec();
}
