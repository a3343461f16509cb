#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QKeyEvent;
class QQmlEngine;
class QQuickWindow;
class QWheelEvent;

namespace App {

// What the desktop's keyboard and mouse do on every screen beyond what the controls do
// themselves, for every window of the app:
// - Return and Enter press the focused button, as Space does (the controls take Space only).
// - A list or grid that Tab stops at is one stop: Tab enters it at its current row (and the
//   controls of that row), the arrow keys move among the rows, and the next Tab leaves it (and
//   Shift+Tab comes back to its current row).
// - Home, End, Page Up and Page Down move the current row of the list or grid that has the focus
//   to the first, the last, or a page of rows on.
// - The item the keyboard has moved the focus to is scrolled into view within the lists and
//   pages around it.
// - A vertical wheel over a strip that scrolls only sideways (the home rows) scrolls the strip,
//   until it reaches its end; from there the page around it scrolls.
// The app installs it once at start. Screens reach it as the singleton DesktopInput, to give a
// page or a sheet that opens the focus (focusFirstControl()).
class DesktopInput : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Whether the last key or button pressed was of the keyboard: focus shows as keyboard focus.
    Q_PROPERTY(bool keyboardUsed READ keyboardUsed NOTIFY keyboardUsedChanged)
public:
    static void install();
    static DesktopInput *create(QQmlEngine *, QJSEngine *);

    // The item scrolled into view within each list or page that holds it (a margin around it).
    static void bringIntoView(QQuickItem *item);
    // The window's focused item brought into view once the key in hand has been dealt with.
    static void bringFocusIntoViewSoon(QQuickWindow *window);

    // Gives the focus to the first control within `area` in the order Tab walks (none: the focus
    // stays); it shows as keyboard focus when the keyboard was used last. True when one took it.
    Q_INVOKABLE bool focusFirstControl(QQuickItem *area) const;
    // Gives the focus back to `item` when it is still on screen, else to the first control within
    // `area`.
    Q_INVOKABLE void returnFocus(QQuickItem *item, QQuickItem *area) const;
    // Puts `item` first among its siblings in the order Tab walks (a list's header, which the list
    // makes after its first rows, before them).
    Q_INVOKABLE void tabFirst(QQuickItem *item) const;

    [[nodiscard]] bool keyboardUsed() const { return m_keyboardLast; }

Q_SIGNALS:
    void keyboardUsedChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DesktopInput() = default;
    bool pressFocusedButton(QQuickWindow *window, QKeyEvent *key);
    bool tabPastRows(QQuickWindow *window, QKeyEvent *key);
    bool moveInList(QQuickWindow *window, QKeyEvent *key);
    bool scrollStrip(QQuickWindow *window, QWheelEvent *wheel);

    [[nodiscard]] Qt::FocusReason focusReason() const;
    void noteInput(bool keyboard);

    // The button pressed by Return, whose release is still to come.
    QPointer<QQuickItem> m_pressed;
    // Whether the last key or button pressed was of the keyboard.
    bool m_keyboardLast = false;
};

} // namespace App
