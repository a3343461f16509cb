#pragma once

#include <QIcon>

class QQuickWindow;
class QWindow;

namespace App {

// The app's window as the desktop sees it.

// The app's icon: the app's id ("io.qvb.hearthlark") in the icon theme, which the installed app
// puts in the hicolor theme; the logo from the resources where no theme has it (a build run from
// its folder).
[[nodiscard]] QIcon appIcon();

// Sets up the window the app shows: Ctrl+Q closes it, which quits the app the way closing the
// window does (the player's closing report included), and the desktop's media controls can bring
// it to the front (MPRIS Raise).
void prepareAppWindow(QQuickWindow *window);

// Brings the window to the front: out of minimized, shown, raised above the other windows and
// activated (the desktop may still refuse it the focus, but it is on top).
void bringToFront(QWindow *window);

} // namespace App
