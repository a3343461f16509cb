/*
 * Restores the window's size and maximized state from the user defaults and writes them back at
 * the end. The constructor reads the stored values once and fixes what the window opens with; from
 * then on follow() updates a separate pair of values on size and state changes. save() writes that
 * pair, on aboutToQuit and again from the destructor if a window was ever set, so the defaults
 * must outlive this object.
 */
#include "App/Shell/WindowGeometry.h"

#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace App {

namespace {
const QString widthKey = QStringLiteral("window.width");
const QString heightKey = QStringLiteral("window.height");
const QString maximizedKey = QStringLiteral("window.maximized");

// A desktop window: wide enough for grids of several columns beside each other, not the screen.
constexpr QSize desktopSize(1100, 800);

QSize primaryScreenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableSize() : desktopSize;
}
} // namespace

WindowGeometry::WindowGeometry(QObject *parent)
    : WindowGeometry(Platform::UserDefaults::standard(), primaryScreenArea(), parent)
{
}

WindowGeometry::WindowGeometry(Platform::UserDefaults &defaults, QSize availableScreen, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    std::optional<QSize> stored;
    if (m_defaults.contains(widthKey) && m_defaults.contains(heightKey))
        stored = QSize(int(m_defaults.integer(widthKey)), int(m_defaults.integer(heightKey)));
    m_initialSize = fittedSize(stored, availableScreen);
    m_maximized = m_defaults.boolean(maximizedKey);
    // The values to write start as the ones to open with, so that a save before a window is set
    // does not store an empty size.
    m_normalSize = m_initialSize;
    m_isMaximized = m_maximized;
    // Ctrl+Q and the termination signals quit without closing the window first.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &WindowGeometry::save);
}

WindowGeometry::~WindowGeometry()
{
    // The window closed: the app ends with it.
    if (m_followed)
        save();
}

void WindowGeometry::setWindow(QWindow *window)
{
    if (window == m_window)
        return;
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (m_window) {
        connect(m_window, &QWindow::widthChanged, this, &WindowGeometry::follow);
        connect(m_window, &QWindow::heightChanged, this, &WindowGeometry::follow);
        connect(m_window, &QWindow::windowStateChanged, this, &WindowGeometry::follow);
        m_followed = true;
        follow();
    }
    Q_EMIT windowChanged();
}

void WindowGeometry::follow()
{
    // Once the window is destroyed the QPointer is null; the values noted last stand, and save()
    // writes those.
    if (!m_window)
        return;
    const Qt::WindowStates states = m_window->windowStates();
    m_isMaximized = states.testFlag(Qt::WindowMaximized);
    if (!(states & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) && m_window->width() > 0
        && m_window->height() > 0)
        m_normalSize = m_window->size();
}

void WindowGeometry::save()
{
    follow();
    m_defaults.setInteger(widthKey, m_normalSize.width());
    m_defaults.setInteger(heightKey, m_normalSize.height());
    m_defaults.setBoolean(maximizedKey, m_isMaximized);
}

// A free area of 1000 x 700 gives 900 x 630; one of 1920 x 1080 gives 1100 x 800, as nine tenths
// of it (1728 x 972) is larger.
QSize WindowGeometry::defaultSize(QSize available)
{
    // Nine tenths of a smaller screen's free area, so that the window's edges stay in reach.
    return {std::min(desktopSize.width(), available.width() * 9 / 10),
            std::min(desktopSize.height(), available.height() * 9 / 10)};
}

QSize WindowGeometry::fittedSize(std::optional<QSize> stored, QSize available)
{
    if (!stored || stored->width() <= 0 || stored->height() <= 0)
        return defaultSize(available);
    // Width and height are cut separately: 2000 x 700 stored, on a free area of 1280 x 760, opens
    // at 1280 x 700.
    return stored->boundedTo(available);
}

} // namespace App
