/*
 * Serves the app's SVG symbols to Qt Quick as images. create() installs the provider on the
 * engine, source() builds the URL for a name, and Qt Quick then calls requestImage() with the part
 * after the provider's id. Both ends apply the same name check.
 */
#include "App/Components/SymbolImages.h"

#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <climits>

namespace App {

namespace {

bool isSymbolName(const QString &name)
{
    // Dots may only stand between parts: "play.circle" matches, while ".play", "a..b" and "a/b" do
    // not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*$"));
    return pattern.match(name).hasMatch();
}

class SymbolImageProvider : public QQuickImageProvider {
public:
    SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override
    {
        // Local to the call, since Qt Quick may request images from a loader thread.
        QSvgRenderer renderer;
        if (!isSymbolName(id) || !renderer.load(QStringLiteral(":/Hearthlark/icons/%1.svg").arg(id)))
            return {};
        // Within the size asked for, in the symbol's own proportions (as Qt Quick scales an SVG
        // file); a side not asked for follows the other.
        const QSize natural = renderer.defaultSize().isEmpty() ? QSize(24, 24) : renderer.defaultSize();
        // An open side must not limit the scaling: a 24x12 symbol asked for at width 48 alone
        // becomes 48x24.
        QSize bounds(requestedSize.width() > 0 ? requestedSize.width() : INT_MAX,
                     requestedSize.height() > 0 ? requestedSize.height() : INT_MAX);
        const QSize target = requestedSize.width() > 0 || requestedSize.height() > 0
                                 ? natural.scaled(bounds, Qt::KeepAspectRatio)
                                 : natural;
        QImage image(target, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(target)));
        painter.end();
        if (size)
            *size = image.size();
        return image;
    }
};

} // namespace

SymbolImages *SymbolImages::create(QQmlEngine *engine, QJSEngine *)
{
    // The engine takes ownership of the provider; the check keeps an installed one from being
    // replaced.
    if (engine && !engine->imageProvider(QString::fromLatin1(providerId)))
        engine->addImageProvider(QString::fromLatin1(providerId), new SymbolImageProvider);
    return new SymbolImages;
}

QUrl SymbolImages::source(const QString &name) const
{
    if (!isSymbolName(name))
        return {};
    return QUrl(QStringLiteral("image://%1/%2").arg(QString::fromLatin1(providerId), name));
}

} // namespace App
