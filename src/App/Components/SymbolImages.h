#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace App {

// Where the app's symbols (the SVG icons at qrc:/Hearthlark/icons/<name>.svg) are drawn from: an
// image provider that renders the SVG at the size asked for. Loading them as image files instead
// would make Qt Quick load every image format plugin there is (and the libraries behind them) with
// the first icon, before the window's first frame.
class SymbolImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr const char *providerId = "hearthlark.symbol";

    // Also installs the image provider on the engine.
    static SymbolImages *create(QQmlEngine *engine, QJSEngine *);

    // "image://hearthlark.symbol/<name>"; empty for a name that is not a symbol's.
    Q_INVOKABLE QUrl source(const QString &name) const;

private:
    SymbolImages() = default;
};

} // namespace App
