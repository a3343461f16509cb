#include "App/Components/CoverImages.h"

#include "Base/Client/AudiobookshelfClient.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QStandardPaths>
#include <QUrlQuery>

#include <QCoro/QCoroFuture>

namespace App {

namespace {

// The image in `bytes`, made no wider than `width` (none: as it is). Any thread.
QImage decodeImage(const QByteArray &bytes, std::optional<int> width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (width && size.isValid() && size.width() > *width)
        reader.setScaledSize(size.scaled(*width, size.height(), Qt::KeepAspectRatio));
    return reader.read();
}

// A file's bytes (none when it cannot be read). Any thread.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The decoding of fetched bytes, and of a file, on a thread of the pool. (Plain functions: GCC 12
// mishandles lambdas made inside a coroutine.)
QFuture<QImage> decodeOffThread(QByteArray bytes, std::optional<int> width)
{
    return decodeOnWorkerThread([width](QByteArray data) { return decodeImage(data, width); }, std::move(bytes));
}

QFuture<QImage> decodeFileOffThread(QString path, std::optional<int> width)
{
    return decodeOnWorkerThread([path = std::move(path), width](QByteArray) { return decodeImage(readFile(path), width); },
                                QByteArray());
}

// The key of a URL in the caches: the URL without user info (which only a server address typed
// with a password would hold).
QUrl cacheKey(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

} // namespace

// ---- CoverPipeline ------------------------------------------------------------------------------

CoverPipeline::CoverPipeline(Options options)
    : m_options(std::move(options)), m_disk(std::make_unique<QNetworkDiskCache>())
{
    m_cacheFolder = m_options.cacheFolder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/covers")
        : m_options.cacheFolder;
    m_memory.setMaxCost(m_options.memoryBytes);
    m_disk->setCacheDirectory(m_cacheFolder);
    m_disk->setMaximumCacheSize(m_options.diskBytes);
    // Learns the size of what an earlier run left, and trims it to the bound.
    (void)m_disk->cacheSize();
}

CoverPipeline::CoverPipeline() : CoverPipeline(Options()) {}

CoverPipeline::~CoverPipeline() = default;

CoverPipeline &CoverPipeline::shared()
{
    static CoverPipeline pipeline;
    return pipeline;
}

std::optional<int> CoverPipeline::widthStep(int pixels)
{
    if (pixels <= 0)
        return std::nullopt;
    for (const int step : widthSteps) {
        if (pixels <= step)
            return step;
    }
    return std::end(widthSteps)[-1];
}

QUrl CoverPipeline::fetchUrl(const Item::Image &image, QSize pixels)
{
    const auto step = widthStep(std::max(pixels.width(), pixels.height()));
    if (image.type != Item::Image::ImageType::audiobookshelf || !step)
        return image.url;
    QUrl url = image.url;
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("width"));
    query.addQueryItem(QStringLiteral("width"), QString::number(*step));
    url.setQuery(query);
    return url;
}

qint64 CoverPipeline::diskCacheBytes() const { return m_disk->cacheSize(); }

QCoro::Task<QImage> CoverPipeline::load(Item::Image image, QSize pixels)
{
    const auto width = widthStep(std::max(pixels.width(), pixels.height()));
    const QUrl url = fetchUrl(image, pixels);
    const bool local = url.isLocalFile();
    const QString key = local ? url.toLocalFile() + QLatin1Char('@') + QString::number(width.value_or(0))
                              : cacheKey(url).toString(QUrl::FullyEncoded);
    if (const QImage *hit = m_memory.object(key))
        co_return *hit;
    // A cover asked for again while it loads (a strip and a grid, or rows made twice) waits for
    // the load that runs: one transfer and one decode for all of them.
    const auto running = m_loading.constFind(key);
    if (running != m_loading.cend()) {
        const QFuture<QImage> shared = *running;
        co_return co_await shared;
    }
    const auto loaded = std::make_shared<QPromise<QImage>>();
    loaded->start();
    m_loading.insert(key, loaded->future());

    QImage decoded;
    if (local) {
        decoded = co_await decodeFileOffThread(url.toLocalFile(), width);
    } else {
        decoded = co_await loadFromServer(url, width);
    }
    if (!decoded.isNull()) {
        // The cache may drop the copy at once (an image beyond its bound): keep ours.
        m_memory.insert(key, new QImage(decoded), decoded.sizeInBytes());
    }
    m_loading.remove(key);
    loaded->addResult(decoded);
    loaded->finish();
    co_return decoded;
}

QCoro::Task<QImage> CoverPipeline::loadFromServer(QUrl url, std::optional<int> width)
{
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        co_return QImage();
    bool fresh = false;
    const std::optional<QByteArray> cached = cachedBytes(url, fresh);
    if (cached && fresh) {
        QImage image = co_await decodeOffThread(*cached, width);
        if (!image.isNull())
            co_return image;
    }
    AudiobookshelfClient &client = m_options.client ? *m_options.client : AudiobookshelfClient::shared();
    if (const std::optional<QByteArray> bytes = co_await client.fetchImage(url, m_options.timeout)) {
        QImage image = co_await decodeOffThread(*bytes, width);
        if (!image.isNull()) {
            storeBytes(url, *bytes);
            co_return image;
        }
    }
    // The server cannot be reached (or sent no image): an older copy is better than none.
    if (cached && !fresh)
        co_return co_await decodeOffThread(*cached, width);
    co_return QImage();
}

std::optional<QByteArray> CoverPipeline::cachedBytes(const QUrl &url, bool &fresh) const
{
    const QUrl key = cacheKey(url);
    const QNetworkCacheMetaData meta = m_disk->metaData(key);
    if (!meta.isValid())
        return std::nullopt;
    const std::unique_ptr<QIODevice> data(m_disk->data(key));
    if (!data)
        return std::nullopt;
    fresh = meta.expirationDate().isValid() && QDateTime::currentDateTimeUtc() < meta.expirationDate();
    return data->readAll();
}

void CoverPipeline::storeBytes(const QUrl &url, const QByteArray &bytes)
{
    // Only what the lookup needs: no header of the answer is kept.
    QNetworkCacheMetaData meta;
    meta.setUrl(cacheKey(url));
    meta.setSaveToDisk(true);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    meta.setLastModified(now);
    meta.setExpirationDate(now.addSecs(m_options.freshFor.count()));
    QIODevice *device = m_disk->prepare(meta);
    if (!device)
        return;
    if (device->write(bytes) == bytes.size())
        m_disk->insert(device);
    else
        m_disk->remove(meta.url());
}

// ---- The image provider -------------------------------------------------------------------------

namespace {

struct Registry {
    QMutex mutex;
    QHash<std::pair<int, QUrl>, QString> idByImage; // (type, URL) -> id
    QHash<QString, Item::Image> imageById;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

// Loads one cover through the pipeline on the main thread. Cancelled or failed loads finish with
// a null image, which the view shows as its placeholder.
class CoverResponse : public QQuickImageResponse {
public:
    CoverResponse(CoverPipeline &pipeline, std::optional<Item::Image> image, QSize requestedSize)
        : m_pipeline(pipeline), m_request(std::move(image)), m_requestedSize(requestedSize)
    {
        moveToThread(QCoreApplication::instance()->thread());
        QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    QString errorString() const override
    {
        return m_image.isNull() ? QStringLiteral("No cover") : QString();
    }

private:
    QCoro::Task<void> run()
    {
        if (!m_request) {
            Q_EMIT finished();
            co_return;
        }
        QPointer<CoverResponse> self(this);
        QImage image = co_await m_pipeline.load(*m_request, m_requestedSize);
        if (!self)
            co_return;
        m_image = std::move(image);
        Q_EMIT finished();
    }

    CoverPipeline &m_pipeline;
    std::optional<Item::Image> m_request;
    QSize m_requestedSize;
    QImage m_image;
};

class CoverImageProvider : public QQuickAsyncImageProvider {
public:
    explicit CoverImageProvider(CoverPipeline &pipeline) : m_pipeline(pipeline) {}

    // `requestedSize` is the view's source size in device pixels (Qt applies the window's
    // device pixel ratio to it).
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override
    {
        return new CoverResponse(m_pipeline, CoverImages::imageFor(id), requestedSize);
    }

private:
    CoverPipeline &m_pipeline;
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
        engine.addImageProvider(QString::fromLatin1(providerId), makeProvider(CoverPipeline::shared()));
}

QQuickAsyncImageProvider *CoverImages::makeProvider(CoverPipeline &pipeline)
{
    return new CoverImageProvider(pipeline);
}

QUrl CoverImages::source(const ImageValue &image) const { return sourceFor(image); }

QUrl CoverImages::sourceFor(const ImageValue &value)
{
    const auto &image = value.image();
    if (!image || image->url.isEmpty())
        return {};
    auto &state = registry();
    QMutexLocker lock(&state.mutex);
    const std::pair<int, QUrl> key{int(image->type), image->url};
    auto found = state.idByImage.constFind(key);
    QString id;
    if (found == state.idByImage.constEnd()) {
        id = QString::number(state.idByImage.size() + 1);
        state.idByImage.insert(key, id);
        state.imageById.insert(id, *image);
    } else {
        id = *found;
    }
    return QUrl(QStringLiteral("image://%1/%2").arg(QString::fromLatin1(providerId), id));
}

std::optional<Item::Image> CoverImages::imageFor(const QString &id)
{
    auto &state = registry();
    QMutexLocker lock(&state.mutex);
    const auto found = state.imageById.constFind(id);
    if (found == state.imageById.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace App
