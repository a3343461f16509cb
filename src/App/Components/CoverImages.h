#pragma once

#include "Base/Model/ItemHandle.h"

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class AudiobookshelfClient;
class QNetworkDiskCache;
class QQmlEngine;
class QJSEngine;
class QQuickAsyncImageProvider;

namespace App {

// The one pipeline every cover of the screens comes through (main thread).
//
// - A server cover is fetched with the token in the "Authorization" header, never in its URL
//   (AudiobookshelfClient::fetchImage, which also keeps redirects to the one safe rule), at a
//   width that fits the cell: the cell's size in device pixels, rounded up to one of a few steps
//   so that near sizes share one fetch and one cache entry.
// - Decoded covers stay in a memory cache bounded in bytes; fetched bytes stay in a disk cache
//   (QNetworkDiskCache in the XDG cache folder, bounded too) for `freshFor`, and a stale entry
//   still serves when the server cannot be reached. Both are keyed by the URL, which holds no
//   token.
// - A downloaded cover (a local image) is read from its file, without the network.
// - A cover asked for while it loads shares that load: one transfer per cover at a time.
// - Any failure gives a null image: the cover view shows its placeholder.
class CoverPipeline {
public:
    struct Options {
        AudiobookshelfClient *client = nullptr;          // AudiobookshelfClient::shared()
        QString cacheFolder;                             // <XDG cache>/covers
        qint64 memoryBytes = 64ll * 1024 * 1024;
        qint64 diskBytes = 200ll * 1024 * 1024;
        std::chrono::milliseconds timeout = std::chrono::seconds(30);
        std::chrono::seconds freshFor = std::chrono::hours(24 * 7);
    };

    // The widths asked of the server: the first step at or above the cell's width in device
    // pixels, the last one for anything wider.
    static constexpr int widthSteps[] = {128, 256, 512, 1024, 2048};

    CoverPipeline();
    explicit CoverPipeline(Options options);
    ~CoverPipeline();
    CoverPipeline(const CoverPipeline &) = delete;
    CoverPipeline &operator=(const CoverPipeline &) = delete;

    // The pipeline of the app's screens.
    static CoverPipeline &shared();

    // The image for a cell of `pixels` device pixels (an invalid size: the image as it comes).
    QCoro::Task<QImage> load(Item::Image image, QSize pixels);

    // The step for a cell `pixels` wide; none for no width.
    [[nodiscard]] static std::optional<int> widthStep(int pixels);
    // What is fetched for a server cover in such a cell: its URL with "width" set to the step.
    // Other images are fetched as they are.
    [[nodiscard]] static QUrl fetchUrl(const Item::Image &image, QSize pixels);

    [[nodiscard]] qint64 memoryCacheBytes() const { return m_memory.totalCost(); }
    [[nodiscard]] qint64 diskCacheBytes() const;
    [[nodiscard]] QString cacheFolder() const { return m_cacheFolder; }

private:
    QCoro::Task<QImage> loadFromServer(QUrl url, std::optional<int> width);
    [[nodiscard]] std::optional<QByteArray> cachedBytes(const QUrl &url, bool &fresh) const;
    void storeBytes(const QUrl &url, const QByteArray &bytes);

    Options m_options;
    QString m_cacheFolder;
    QCache<QString, QImage> m_memory;
    // The loads under way, by the memory cache's key.
    QHash<QString, QFuture<QImage>> m_loading;
    std::unique_ptr<QNetworkDiskCache> m_disk;
};

// Where the cover view (ItemImage) loads an image from: an opaque "image://hearthlark.cover/<n>"
// source for every image, local or not, served by the app's image provider through the cover
// pipeline. The number stands for the image (its type and URL), so one cover keeps one source.
class CoverImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr const char *providerId = "hearthlark.cover";

    // Also installs the image provider on the engine.
    static CoverImages *create(QQmlEngine *engine, QJSEngine *);

    // The source for a cover; empty for none. (Not static: QML then makes the singleton, and
    // with it the provider, before the first source is used.)
    Q_INVOKABLE QUrl source(const ImageValue &image) const;
    [[nodiscard]] static QUrl sourceFor(const ImageValue &image);
    // The image behind an opaque source id; none for an unknown id. Safe from any thread.
    [[nodiscard]] static std::optional<Item::Image> imageFor(const QString &id);
    // Installs the provider of the shared pipeline on an engine that has none yet.
    static void installProvider(QQmlEngine &engine);
    // A provider over `pipeline`, which must outlive it (the engine owns the provider).
    [[nodiscard]] static QQuickAsyncImageProvider *makeProvider(CoverPipeline &pipeline);

private:
    // Private, so that QML makes the singleton through create().
    CoverImages() = default;
};

} // namespace App
