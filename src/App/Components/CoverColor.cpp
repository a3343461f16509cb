/*
 * Finds a cover's background colour in three hops: the loader's coroutine fetches the image, a
 * pool thread analyses it, and a queued call brings the colour back to take(). A weak pointer to
 * the object travels along, so the object may be destroyed at any stage.
 */
#include "App/Components/CoverColor.h"

#include "App/Components/CoverImages.h"
#include "App/Components/ImageColorAnalyser.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace App {

CoverColor::CoverColor(QObject *parent)
    : CoverColor(
          [](Item::Image image) {
              const QSize side(ImageColorAnalyser::analysedSide, ImageColorAnalyser::analysedSide);
              return CoverPipeline::shared().load(std::move(image), side);
          },
          parent)
{
}

CoverColor::CoverColor(Loader loader, QObject *parent) : QObject(parent), m_loader(std::move(loader)) {}

void CoverColor::setImage(const ImageValue &image)
{
    if (image == m_image)
        return;
    // A new image neither starts an analysis nor clears the old colour; that waits for analyse().
    m_image = image;
    Q_EMIT imageChanged();
}

void CoverColor::analyse()
{
    if (const std::optional<Item::Image> &image = m_image.image())
        run(QPointer<CoverColor>(this), m_loader, *image);
}

QCoro::Task<void> CoverColor::run(QPointer<CoverColor> self, Loader loader, Item::Image image)
{
    QImage cover = co_await loader(std::move(image));
    if (!self || cover.isNull())
        co_return;
    // The image is scaled and analysed on a worker; the colour comes back here.
    QThreadPool::globalInstance()->start([self = std::move(self), cover = std::move(cover)]() mutable {
        const std::optional<QColor> color = ImageColorAnalyser::backgroundColor(cover);
        if (!color)
            return;
        // Posted to the application object, which outlives this one in normal running, so that the
        // weak pointer is tested and used on the main thread, where no deletion can come in
        // between.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self = std::move(self), color = *color] {
                if (self)
                    self->take(color);
            },
            Qt::QueuedConnection);
    });
}

void CoverColor::take(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
}

} // namespace App
