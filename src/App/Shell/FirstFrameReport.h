#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QQuickWindow>

#include <cstdio>

namespace App {

// For the start-up benchmark: with HEARTHLARK_FIRST_FRAME set to "print" the window writes
// "first frame" on standard output once it has shown its first frame; with "quit" the app also
// quits there. Header-only, so that the benchmark's bare Qt Quick window reports alike.
inline void reportFirstFrame(QQuickWindow *window)
{
    const QByteArray mode = qgetenv("HEARTHLARK_FIRST_FRAME");
    if (mode != "print" && mode != "quit")
        return;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [mode] {
            std::fputs("first frame\n", stdout);
            std::fflush(stdout);
            if (mode == "quit")
                QCoreApplication::quit();
        },
        Qt::SingleShotConnection);
}

} // namespace App
