#include "App/Components/CoverColor.h"

#include "App/Components/CoverImages.h"
#include "App/Components/ImageColorAnalyser.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QThreadPool>

#include <QCoro/QCoroSignal>

#include <memory>

namespace App {

namespace {

// The cover as the cover views get it: through the engine's cover provider, at the size the
// analysis scales to; a local file is read by the analysis itself.
QCoro::Task<CoverColor::Cover> loadThroughProvider(QPointer<QQmlEngine> engine, ImageValue image)
{
    const QUrl source = CoverImages::sourceFor(image);
    if (source.isLocalFile())
        co_return CoverColor::Cover{{}, source.toLocalFile()};
    if (!engine || source.scheme() != QLatin1String("image"))
        co_return CoverColor::Cover{};
    auto *provider = dynamic_cast<QQuickAsyncImageProvider *>(engine->imageProvider(source.host()));
    if (!provider)
        co_return CoverColor::Cover{};
    const QSize side(ImageColorAnalyser::analysedSide, ImageColorAnalyser::analysedSide);
    std::unique_ptr<QQuickImageResponse, void (*)(QQuickImageResponse *)> response(
        provider->requestImageResponse(source.path().mid(1), side), [](QQuickImageResponse *r) { r->deleteLater(); });
    co_await qCoro(response.get(), &QQuickImageResponse::finished);
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    co_return CoverColor::Cover{texture ? texture->image() : QImage(), {}};
}

} // namespace

CoverColor::CoverColor(QObject *parent) : CoverColor(Loader(), parent) {}

CoverColor::CoverColor(Loader loader, QObject *parent) : QObject(parent), m_loader(std::move(loader)) {}

void CoverColor::setImage(const ImageValue &image)
{
    if (image == m_image)
        return;
    m_image = image;
    Q_EMIT imageChanged();
}

void CoverColor::analyse()
{
    if (!m_image.isValid())
        return;
    Loader loader = m_loader;
    if (!loader) {
        loader = [engine = QPointer<QQmlEngine>(qmlEngine(this))](ImageValue image) {
            return loadThroughProvider(engine, std::move(image));
        };
    }
    run(QPointer<CoverColor>(this), std::move(loader), m_image);
}

QCoro::Task<void> CoverColor::run(QPointer<CoverColor> self, Loader loader, ImageValue image)
{
    Cover cover = co_await loader(std::move(image));
    if (!self || (cover.image.isNull() && cover.file.isEmpty()))
        co_return;
    // The file is read, the image scaled and analysed on a worker; the colour comes back here.
    QThreadPool::globalInstance()->start([self = std::move(self), cover = std::move(cover)]() mutable {
        const QImage decoded = cover.file.isEmpty() ? cover.image : QImage(cover.file);
        const std::optional<QColor> color = ImageColorAnalyser::backgroundColor(decoded);
        if (!color)
            return;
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
