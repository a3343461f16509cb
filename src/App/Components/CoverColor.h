#pragma once

#include "Base/Model/ItemHandle.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace App {

// The background colour of an item's cover, for a header drawn in it (the podcast and episode
// pages). analyse() loads the cover through the cover pipeline (as the cover views do, at the size
// the analysis works on), finds its colour with ImageColorAnalyser on a thread of the global pool,
// and sets `color`; every failure (no image, nothing loaded, no colour) leaves the colour as it
// was, without a word. A page calls it each time its header comes on screen.
//     CoverColor { id: coverColor; image: page.podcast.image }
//     color: coverColor.found ? coverColor.color : Theme.surface
class CoverColor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImageValue image READ image WRITE setImage NOTIFY imageChanged)
    // Invalid until a colour was found.
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
    Q_PROPERTY(bool found READ found NOTIFY colorChanged)

public:
    // Loads a cover; a null image when it cannot.
    using Loader = std::function<QCoro::Task<QImage>(Item::Image)>;

    // Loads through the shared cover pipeline.
    explicit CoverColor(QObject *parent = nullptr);
    CoverColor(Loader loader, QObject *parent);

    [[nodiscard]] const ImageValue &image() const { return m_image; }
    void setImage(const ImageValue &image);
    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] bool found() const { return m_color.isValid(); }

    Q_INVOKABLE void analyse();

Q_SIGNALS:
    void imageChanged();
    void colorChanged();

private:
    // Outlives the object when it goes during the load: works on what it was given.
    static QCoro::Task<void> run(QPointer<CoverColor> self, Loader loader, Item::Image image);
    void take(const QColor &color);

    Loader m_loader;
    ImageValue m_image;
    QColor m_color;
};

} // namespace App
