#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Platform {
class UserDefaults;
}

namespace App {

// The size of the app's window on the desktop. The first start opens it at a desktop size that
// fits the screen; every later one at the size it had when the app last ended (and maximized when
// it was), fitted to the screen it opens on. Kept in the user defaults as "window.width",
// "window.height" and "window.maximized", written when the app ends (the window closed, Ctrl+Q,
// a termination signal). A maximized window keeps the size it had before it was maximized.
//     ApplicationWindow {
//         width: geometry.initialSize.width; height: geometry.initialSize.height
//         visibility: geometry.maximized ? Window.Maximized : Window.AutomaticVisibility
//         WindowGeometry { id: geometry; window: window }
//     }
class WindowGeometry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The window to follow.
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    // The size to open at, and whether to open maximized.
    Q_PROPERTY(QSize initialSize READ initialSize CONSTANT)
    Q_PROPERTY(bool maximized READ maximized CONSTANT)

public:
    // On the standard defaults, for the primary screen.
    explicit WindowGeometry(QObject *parent = nullptr);
    WindowGeometry(Platform::UserDefaults &defaults, QSize availableScreen, QObject *parent = nullptr);
    ~WindowGeometry() override;

    [[nodiscard]] QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);
    [[nodiscard]] QSize initialSize() const { return m_initialSize; }
    [[nodiscard]] bool maximized() const { return m_maximized; }

    // The size of a first start on a screen whose free area is `available`: a desktop window,
    // smaller on a small screen.
    [[nodiscard]] static QSize defaultSize(QSize available);
    // The size to open at: the one stored, fitted into the screen's free area; the default size
    // without one.
    [[nodiscard]] static QSize fittedSize(std::optional<QSize> stored, QSize available);

    // Writes the window's size as it is now (the app calls it as it ends).
    void save();

Q_SIGNALS:
    void windowChanged();

private:
    void follow();

    Platform::UserDefaults &m_defaults;
    QPointer<QWindow> m_window;
    QSize m_initialSize;
    bool m_maximized = false;
    // What to write: the size the window has out of the maximized and full-screen states.
    QSize m_normalSize;
    bool m_isMaximized = false;
    bool m_followed = false;
};

} // namespace App
