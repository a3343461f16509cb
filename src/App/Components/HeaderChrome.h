#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace App {

// The decisions behind the chrome of full-screen detail pages (GeometryRectangle,
// FullscreenToolbarModifier, CustomBackButton): whether a colour is light, and whether the
// navigation bar shows for a header at a given height in the window.
class HeaderChrome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // True when the colour's brightness, (r × 299 + g × 587 + b × 114) / 1000 of its RGB
    // components (0 to 1, computed in double and then taken as a float), is above the threshold
    // (strictly). An invalid colour is not light.
    Q_INVOKABLE static bool isLight(const QColor &color, float threshold);
    // The bar shows once the header's top edge is above the threshold (strictly); a position that
    // is not a number hides it.
    Q_INVOKABLE static bool navigationBarVisible(double minY, double threshold) { return minY < threshold; }
};

} // namespace App
