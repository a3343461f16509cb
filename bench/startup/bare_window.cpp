// The start-up benchmark's anchor for the window: a bare Qt Quick window of the app's size,
// reporting its first frame as the app does (HEARTHLARK_FIRST_FRAME "print" or "quit").

#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 420; height: 760; visible: true; color: \"white\" }");
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    const QByteArray mode = qgetenv("HEARTHLARK_FIRST_FRAME");
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [mode] {
            std::fputs("first frame\n", stdout);
            std::fflush(stdout);
            if (mode == "quit")
                QCoreApplication::quit();
        },
        Qt::SingleShotConnection);
    return app.exec();
}
