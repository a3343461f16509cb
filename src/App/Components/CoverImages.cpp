#include "App/Components/CoverImages.h"

#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QBuffer>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QUrlQuery>

namespace App {

namespace {

struct Registry {
    QMutex mutex;
    QHash<QUrl, QString> idByKey; // URL without its token -> id
    QHash<QString, QUrl> urlById; // id -> the latest full URL
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

QUrl withoutToken(QUrl url)
{
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("token"));
    url.setQuery(query);
    return url;
}

// One main-thread network access manager for every cover.
QNetworkAccessManager &network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// Fetches one cover on the main thread and decodes it. Failures give an empty image, which the
// view shows as its placeholder.
class CoverResponse : public QQuickImageResponse {
public:
    CoverResponse(QUrl url, QSize requestedSize) : m_url(std::move(url)), m_requestedSize(requestedSize)
    {
        moveToThread(QCoreApplication::instance()->thread());
        QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    void cancel() override
    {
        QMetaObject::invokeMethod(this, [this] {
            if (m_reply)
                m_reply->abort();
        }, Qt::QueuedConnection);
    }

private:
    void start()
    {
        if (m_url.scheme() != QLatin1String("https") && m_url.scheme() != QLatin1String("http")) {
            Q_EMIT finished();
            return;
        }
        QNetworkRequest request(m_url);
        request.setTransferTimeout(30000);
        m_reply = network().get(request);
        connect(m_reply, &QNetworkReply::finished, this, [this] {
            QNetworkReply *reply = m_reply;
            m_reply = nullptr;
            reply->deleteLater();
            if (reply->error() == QNetworkReply::NoError) {
                QBuffer buffer;
                buffer.setData(reply->readAll());
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer);
                if (m_requestedSize.isValid() && reader.size().isValid())
                    reader.setScaledSize(reader.size().scaled(m_requestedSize, Qt::KeepAspectRatioByExpanding));
                m_image = reader.read();
            }
            Q_EMIT finished();
        });
    }

    QUrl m_url;
    QSize m_requestedSize;
    QPointer<QNetworkReply> m_reply;
    QImage m_image;
};

class CoverImageProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override
    {
        const auto url = CoverImages::urlFor(id);
        return new CoverResponse(url.value_or(QUrl()), requestedSize);
    }
};

} // namespace

CoverImages *CoverImages::create(QQmlEngine *engine, QJSEngine *)
{
    if (engine)
        installProvider(*engine);
    return new CoverImages;
}

void CoverImages::installProvider(QQmlEngine &engine)
{
    if (!engine.imageProvider(QString::fromLatin1(providerId)))
        engine.addImageProvider(QString::fromLatin1(providerId), new CoverImageProvider);
}

QUrl CoverImages::source(const ImageValue &image) const { return sourceFor(image); }

QUrl CoverImages::sourceFor(const ImageValue &image)
{
    if (!image.isValid() || image.url().isEmpty())
        return {};
    const QUrl url = image.url();
    if (url.isLocalFile())
        return url;
    auto &state = registry();
    QMutexLocker lock(&state.mutex);
    const QUrl key = withoutToken(url);
    auto found = state.idByKey.constFind(key);
    QString id;
    if (found == state.idByKey.constEnd()) {
        id = QString::number(state.idByKey.size() + 1);
        state.idByKey.insert(key, id);
    } else {
        id = *found;
    }
    state.urlById.insert(id, url);
    return QUrl(QStringLiteral("image://%1/%2").arg(QString::fromLatin1(providerId), id));
}

std::optional<QUrl> CoverImages::urlFor(const QString &id)
{
    auto &state = registry();
    QMutexLocker lock(&state.mutex);
    const auto found = state.urlById.constFind(id);
    if (found == state.urlById.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace App
