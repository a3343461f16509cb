#include "App/Components/DesktopInput.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QJSEngine>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace App {

namespace {

// Room kept around an item scrolled into view.
constexpr double viewMargin = 8;
// How far one notch of the wheel moves a strip.
constexpr double wheelNotchPixels = 100;

bool isTextEditor(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// The list or grid (an item view) whose row holds the item, or that is the item; none when the
// item is not in one, or is a text field in one.
QQuickItem *itemViewAround(QQuickItem *item)
{
    if (!item || isTextEditor(item))
        return nullptr;
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->inherits("QQuickItemView"))
            return at;
    }
    return nullptr;
}

// The row (a delegate) of a list or grid that Tab stops at, that holds the item; none when the
// item is in no such row. `view` is set to the list.
QQuickItem *rowHolding(QQuickItem *item, QQuickItem **view)
{
    for (QQuickItem *child = item, *at = item ? item->parentItem() : nullptr; at; child = at, at = at->parentItem()) {
        QQuickItem *owner = at->parentItem();
        if (!owner || !owner->inherits("QQuickItemView") || owner->property("contentItem").value<QQuickItem *>() != at)
            continue;
        if (!owner->activeFocusOnTab() || !owner->property("keyNavigationEnabled").toBool())
            continue;
        const auto part = [owner](const char *name) { return owner->property(name).value<QQuickItem *>(); };
        if (child == part("headerItem") || child == part("footerItem") || child == part("highlightItem"))
            return nullptr;
        *view = owner;
        return child;
    }
    return nullptr;
}

// Whether the item stands for a row of a list: a control Tab stops at, or a list item.
bool standsForRow(QQuickItem *item)
{
    if (item->activeFocusOnTab())
        return true;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    return iface && iface->role() == QAccessible::ListItem;
}

// The first item within a row (the row included) that stands for it, in the order Tab walks:
// the row itself, the cover that is its button, the card in it; none when there is none.
QQuickItem *rowItemWithin(QQuickItem *item)
{
    if (standsForRow(item))
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (QQuickItem *found = rowItemWithin(child))
            return found;
    }
    return nullptr;
}

QQuickItem *rowItem(QQuickItem *row)
{
    QQuickItem *found = rowItemWithin(row);
    return found ? found : row;
}

// Lets the controls within a row (its play button) forget that they had the focus, so that the
// row itself takes it when it is given the focus again.
void forgetInnerFocus(QQuickItem *row)
{
    for (QQuickItem *child : row->childItems()) {
        if (child->activeFocusOnTab() && child->hasFocus())
            child->setFocus(false);
        forgetInnerFocus(child);
    }
}

// The first item within `area` (itself excluded) that Tab stops at, in the order Tab walks: the
// order of the items' tree; none when there is none.
QQuickItem *firstControlIn(QQuickItem *area)
{
    for (QQuickItem *child : area->childItems()) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (child->activeFocusOnTab())
            return child;
        if (QQuickItem *inner = firstControlIn(child))
            return inner;
    }
    return nullptr;
}

// The flickable's visible range on one axis, and how far its content reaches.
struct Axis {
    const char *position;
    double extent;
    double origin;
    double content;
    double before;
    double after;
};

Axis axisOf(const QQuickItem *flickable, bool vertical)
{
    const auto value = [flickable](const char *name) { return flickable->property(name).toDouble(); };
    if (vertical)
        return {"contentY", flickable->height(), value("originY"), value("contentHeight"), value("topMargin"),
                value("bottomMargin")};
    return {"contentX", flickable->width(), value("originX"), value("contentWidth"), value("leftMargin"),
            value("rightMargin")};
}

double lowest(const Axis &axis) { return axis.origin - axis.before; }
// Whether the content reaches past the visible range on that axis.
bool scrolls(const Axis &axis) { return axis.content + axis.before + axis.after > axis.extent + 0.5; }
double highest(const Axis &axis) { return std::max(lowest(axis), axis.origin + axis.content + axis.after - axis.extent); }

// Moves the flickable on one axis so that [from, to] (content coordinates) is in view.
void showRange(QQuickItem *flickable, bool vertical, double from, double to)
{
    const Axis axis = axisOf(flickable, vertical);
    if (!scrolls(axis))
        return;
    const double position = flickable->property(axis.position).toDouble();
    double target = position;
    if (to - from + 2 * viewMargin >= axis.extent || from - viewMargin < position)
        target = from - viewMargin;
    else if (to + viewMargin > position + axis.extent)
        target = to + viewMargin - axis.extent;
    target = std::clamp(target, lowest(axis), highest(axis));
    if (std::abs(target - position) > 0.5)
        flickable->setProperty(axis.position, target);
}

// The innermost flickable (a list, a strip, a page) under a point of the scene, the items drawn
// on top looked at first; none when there is none.
QQuickItem *flickableAt(QQuickItem *item, QPointF scenePosition)
{
    auto children = item->childItems();
    // Drawn in the order of z, and of equal z in the children's order: the last on top.
    std::stable_sort(children.begin(), children.end(), [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QQuickItem *child = *it;
        if (!child->isVisible() || !child->isEnabled() || !child->contains(child->mapFromScene(scenePosition)))
            continue;
        if (QQuickItem *inner = flickableAt(child, scenePosition))
            return inner;
        if (child->inherits("QQuickFlickable"))
            return child;
    }
    return nullptr;
}

// Gives the focus to the first control within the area. A list lays out its rows, header and
// footer a little later: without one yet, it asks again (`attempts` more times, 20 ms apart) for
// as long as nothing within the area has taken the focus meanwhile.
bool giveFirstControlFocus(const QPointer<QQuickItem> &area, int attempts, Qt::FocusReason reason)
{
    if (!area || !area->window() || !area->isVisible())
        return false;
    QQuickItem *focused = area->window()->activeFocusItem();
    if (focused && focused != area && area->isAncestorOf(focused) && focused->activeFocusOnTab())
        return false;
    if (QQuickItem *first = firstControlIn(area)) {
        first->forceActiveFocus(reason);
        return true;
    }
    if (attempts > 0)
        QTimer::singleShot(20, area, [area, attempts, reason] { giveFirstControlFocus(area, attempts - 1, reason); });
    return false;
}

DesktopInput *installed = nullptr;

} // namespace

void DesktopInput::install()
{
    if (installed)
        return;
    installed = new DesktopInput;
    installed->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

DesktopInput *DesktopInput::create(QQmlEngine *, QJSEngine *)
{
    install();
    QJSEngine::setObjectOwnership(installed, QJSEngine::CppOwnership);
    return installed;
}

void DesktopInput::noteInput(bool keyboard)
{
    if (keyboard == m_keyboardLast)
        return;
    m_keyboardLast = keyboard;
    Q_EMIT keyboardUsedChanged();
}

Qt::FocusReason DesktopInput::focusReason() const
{
    return m_keyboardLast ? Qt::TabFocusReason : Qt::OtherFocusReason;
}

bool DesktopInput::focusFirstControl(QQuickItem *area) const
{
    return giveFirstControlFocus(area, 25, focusReason());
}

void DesktopInput::tabFirst(QQuickItem *item) const
{
    QQuickItem *parent = item ? item->parentItem() : nullptr;
    if (!parent)
        return;
    const auto siblings = parent->childItems();
    if (!siblings.isEmpty() && siblings.first() != item)
        item->stackBefore(siblings.first());
}

void DesktopInput::returnFocus(QQuickItem *item, QQuickItem *area) const
{
    if (item && item->window() && item->isVisible() && item->isEnabled()) {
        item->forceActiveFocus(focusReason());
        return;
    }
    focusFirstControl(area);
}

void DesktopInput::bringFocusIntoViewSoon(QQuickWindow *window)
{
    // Once the views have laid out what the key changed.
    QPointer<QQuickWindow> guard(window);
    QTimer::singleShot(0, window, [guard] {
        if (guard)
            bringIntoView(guard->activeFocusItem());
    });
}

void DesktopInput::bringIntoView(QQuickItem *item)
{
    if (!item || !item->window())
        return;
    for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (!at->inherits("QQuickFlickable"))
            continue;
        auto *content = at->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const QRectF rect = item->mapRectToItem(content, item->boundingRect());
        showRange(at, true, rect.top(), rect.bottom());
        showRange(at, false, rect.left(), rect.right());
    }
}

bool DesktopInput::eventFilter(QObject *watched, QEvent *event)
{
    // Each input event reaches the window first, then its items: take it once, at the window.
    if (!watched->isWindowType())
        return QObject::eventFilter(watched, event);
    auto *window = qobject_cast<QQuickWindow *>(watched);
    if (!window)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        noteInput(false);
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        noteInput(true);
        if (pressFocusedButton(window, key) || moveInList(window, key) || tabPastRows(window, key))
            return true;
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // Once the key has moved the focus, the newly focused item is brought into view.
            bringFocusIntoViewSoon(window);
            break;
        }
        default:
            break;
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_pressed) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QPointer<QQuickItem> pressed = m_pressed;
            m_pressed.clear();
            QCoreApplication::sendEvent(pressed, &release);
            return true;
        }
        break;
    }
    case QEvent::Wheel:
        if (scrollStrip(window, static_cast<QWheelEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool DesktopInput::pressFocusedButton(QQuickWindow *window, QKeyEvent *key)
{
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QQuickItem *focused = window->activeFocusItem();
    if (!focused || !focused->inherits("QQuickAbstractButton") || !focused->isEnabled())
        return false;
    if (key->isAutoRepeat())
        return true;
    // As Space does: the press now, the click when the key is let go.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(focused, &press);
    m_pressed = focused;
    return true;
}

bool DesktopInput::tabPastRows(QQuickWindow *window, QKeyEvent *key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool forward = key->key() == Qt::Key_Tab && modifiers == Qt::NoModifier;
    const bool backward = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && modifiers == Qt::ShiftModifier);
    QQuickItem *focused = window->activeFocusItem();
    if ((!forward && !backward) || !focused)
        return false;
    QQuickItem *const usual = focused->nextItemInFocusChain(forward);
    QQuickItem *next = usual;
    // Past the rows other than the current one; backwards into a list, to its current row.
    for (int step = 0; next && next != focused && step < 100000; ++step) {
        QQuickItem *view = nullptr;
        QQuickItem *row = rowHolding(next, &view);
        if (!row || row == view->property("currentItem").value<QQuickItem *>())
            break;
        if (forward) {
            next = next->nextItemInFocusChain(true);
        } else if (view->isAncestorOf(focused)) {
            next = view->nextItemInFocusChain(false);
        } else {
            next = view;
            break;
        }
    }
    // Into a list: at its current row itself, not at the control of the row that had the focus last.
    if (next && next->inherits("QQuickItemView") && next->activeFocusOnTab() && !next->isAncestorOf(focused)) {
        if (auto *current = next->property("currentItem").value<QQuickItem *>()) {
            next = rowItem(current);
            forgetInnerFocus(next);
        }
    }
    if (!next || next == usual)
        return false;
    next->forceActiveFocus(Qt::TabFocusReason);
    bringFocusIntoViewSoon(window);
    return true;
}

bool DesktopInput::moveInList(QQuickWindow *window, QKeyEvent *key)
{
    const int code = key->key();
    if ((code != Qt::Key_Home && code != Qt::Key_End && code != Qt::Key_PageUp && code != Qt::Key_PageDown)
        || key->modifiers() != Qt::NoModifier)
        return false;
    QQuickItem *view = itemViewAround(window->activeFocusItem());
    if (!view || !view->property("keyNavigationEnabled").toBool())
        return false;
    const int count = view->property("count").toInt();
    if (count <= 0)
        return false;
    const int current = view->property("currentIndex").toInt();
    int target = current;
    if (code == Qt::Key_Home) {
        target = 0;
    } else if (code == Qt::Key_End) {
        target = count - 1;
    } else {
        // A page: the rows (and columns) the view shows at once.
        const bool grid = view->inherits("QQuickGridView");
        const bool vertical = grid || view->property("orientation").toInt() == Qt::Vertical;
        const auto *currentItem = view->property("currentItem").value<QQuickItem *>();
        const double cellWidth = grid ? view->property("cellWidth").toDouble() : (currentItem ? currentItem->width() : 0);
        const double cellHeight = grid ? view->property("cellHeight").toDouble() : (currentItem ? currentItem->height() : 0);
        int perPage = 1;
        if (grid && cellWidth > 0 && cellHeight > 0)
            perPage = std::max(1.0, std::floor(view->width() / cellWidth)) * std::max(1.0, std::floor(view->height() / cellHeight));
        else if (vertical && cellHeight > 0)
            perPage = int(std::max(1.0, std::floor(view->height() / cellHeight)));
        else if (!vertical && cellWidth > 0)
            perPage = int(std::max(1.0, std::floor(view->width() / cellWidth)));
        target = code == Qt::Key_PageDown ? current + perPage : current - perPage;
    }
    target = std::clamp(target, 0, count - 1);
    view->setProperty("currentIndex", target);
    // ListView.Contain: the row in view, the view moved as little as it takes.
    QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, target), Q_ARG(int, 4));
    bringFocusIntoViewSoon(window);
    return true;
}

bool DesktopInput::scrollStrip(QQuickWindow *window, QWheelEvent *wheel)
{
    // A notched wheel turned up or down; a touchpad scrolls sideways by itself.
    if (wheel->angleDelta().y() == 0 || wheel->angleDelta().x() != 0 || !wheel->pixelDelta().isNull())
        return false;
    QQuickItem *strip = flickableAt(window->contentItem(), wheel->position());
    if (!strip || !strip->property("interactive").toBool())
        return false;
    const Axis across = axisOf(strip, false);
    if (scrolls(axisOf(strip, true)) || !scrolls(across))
        return false; // the nearest scrolling area scrolls as it does
    const double position = strip->property("contentX").toDouble();
    const double target = std::clamp(position - wheel->angleDelta().y() / 120.0 * wheelNotchPixels, lowest(across),
                                     highest(across));
    if (std::abs(target - position) < 0.5)
        return false; // at its end: the page around it scrolls
    strip->setProperty("contentX", target);
    wheel->accept();
    return true;
}

} // namespace App
