#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace App {

// The way back, for every window of the app: Alt+Left, the Back key and the mouse's back button
// first close the topmost open layer (a sheet, the full-screen player, the chapter list), and
// with none open go back one page in the page stack on screen (pageBackRequested(), which only
// the visible stack answers). Escape does the same through the layers' own close policy and the
// page stacks' shortcut, so that it reaches a menu or a list that is open over a layer as well.
//
// A layer announces itself with layerOpened() when it opens and layerClosed() when it closes; it
// is closed through its close() method.
class BackNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int openLayerCount READ openLayerCount NOTIFY openLayersChanged)

public:
    explicit BackNavigation(QObject *parent = nullptr);
    ~BackNavigation() override;

    [[nodiscard]] int openLayerCount() const;

    Q_INVOKABLE void layerOpened(QObject *layer);
    Q_INVOKABLE void layerClosed(QObject *layer);
    // One step back: closes the topmost layer, or asks the page stack on screen to pop.
    Q_INVOKABLE void back();

    // Whether the event is one of the desktop's back gestures (Alt+Left, the Back key, the
    // mouse's back button).
    [[nodiscard]] static bool isBackGesture(const QEvent *event);

Q_SIGNALS:
    void pageBackRequested();
    void openLayersChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPointer<QObject>> m_layers;
};

} // namespace App
