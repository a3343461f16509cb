/*
 * Turns back gestures anywhere in the application into one step back. Layers are kept as a stack
 * whose last entry is the topmost; an application-wide event filter recognises the gestures and
 * calls back(), which closes that layer or, with none left, asks for a page to be popped.
 */
#include "App/Components/BackNavigation.h"

#include <QCoreApplication>
#include <algorithm>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace App {

BackNavigation::BackNavigation(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

BackNavigation::~BackNavigation()
{
    // The application object may already be gone at shutdown.
    if (auto *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

int BackNavigation::openLayerCount() const
{
    // A layer destroyed without layerClosed() leaves a null pointer in the list, which is not
    // counted.
    return static_cast<int>(std::count_if(m_layers.cbegin(), m_layers.cend(), [](const auto &layer) { return !layer.isNull(); }));
}

void BackNavigation::layerOpened(QObject *layer)
{
    if (!layer)
        return;
    // A layer announced twice moves to the top instead of being listed twice.
    m_layers.removeAll(layer);
    m_layers.append(layer);
    Q_EMIT openLayersChanged();
}

void BackNavigation::layerClosed(QObject *layer)
{
    if (m_layers.removeAll(layer) > 0)
        Q_EMIT openLayersChanged();
}

void BackNavigation::back()
{
    m_layers.removeAll(nullptr);
    if (!m_layers.isEmpty()) {
        // Taken off before close() runs, so a layerClosed() that follows finds nothing to remove
        // and emits no second change.
        QObject *top = m_layers.takeLast();
        Q_EMIT openLayersChanged();
        QMetaObject::invokeMethod(top, "close");
        return;
    }
    Q_EMIT pageBackRequested();
}

bool BackNavigation::isBackGesture(const QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // The keypad flag is masked out because arrow keys can carry it; Alt+Shift+Left still does
        // not match.
        return key->key() == Qt::Key_Back
               || (key->key() == Qt::Key_Left && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier);
    }
    if (event->type() == QEvent::MouseButtonPress)
        return static_cast<const QMouseEvent *>(event)->button() == Qt::BackButton;
    return false;
}

bool BackNavigation::eventFilter(QObject *watched, QEvent *event)
{
    // Each input event reaches the window first, then its items: take it once, at the window.
    if (watched->isWindowType() && isBackGesture(event)) {
        event->accept();
        back();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace App
