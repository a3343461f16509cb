/*
 * Gives the app's window its icon, quit shortcut and raise handler, and brings it to the front
 * when asked.
 */
#include "App/Shell/AppWindow.h"

#include "Platform/AppInfo.h"
#include "Platform/MprisService.h"

#include <QKeySequence>
#include <QPointer>
#include <QQuickWindow>
#include <QShortcut>

namespace App {

QIcon appIcon()
{
    return QIcon::fromTheme(Platform::AppInfo::identifier(), QIcon(QStringLiteral(":/Hearthlark/icons/Logo.svg")));
}

void prepareAppWindow(QQuickWindow *window)
{
    window->setIcon(appIcon());
    // The desktop's Quit key on every desktop (the platform's own binding is missing on some).
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window);
    quit->setContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QShortcut::activated, window, &QWindow::close);
    // The handler is held outside the window, so it keeps a guarded pointer and does nothing once
    // the window is gone.
    Platform::MprisService::setRaiseHandler([target = QPointer<QQuickWindow>(window)] {
        if (target)
            bringToFront(target);
    });
    QObject::connect(window, &QObject::destroyed, [] { Platform::MprisService::setRaiseHandler({}); });
}

void bringToFront(QWindow *window)
{
    // Clears the minimized bit alone, so a maximized or full-screen window comes back as it was.
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace App
