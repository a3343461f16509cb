// The start-up benchmark's anchor for the window: a bare Qt Quick window of the app's size,
// reporting its first frame as the app does (HEARTHLARK_FIRST_FRAME "print" or "quit").

#include "App/Shell/FirstFrameReport.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 420; height: 760; visible: true; color: \"white\" }");
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    App::reportFirstFrame(window);
    return app.exec();
}
