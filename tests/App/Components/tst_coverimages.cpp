// The cover pipeline and its image provider against the fake server: the token in the header and
// never in an address or a cache, widths in steps, the memory and disk caches and their bounds,
// redirects, downloaded covers from their files, failures as the placeholder; and the cover view
// asking for its size in device pixels (this test runs at a device pixel ratio of 2).

#include "App/Components/CoverImages.h"
#include "Base/Client/AudiobookshelfClient.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeServer.h"

#include <QBuffer>
#include <QDirIterator>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <tuple>

using App::CoverImages;
using App::CoverPipeline;
using TestSupport::FakeResponse;

namespace {

// The plus sign and the slash change under percent encoding, so a leaked token could look
// different inside an address. The cache test therefore searches for the raw text, the encoded
// text and the short prefix.
const QString token = QStringLiteral("tok+Secret/4711");

// Serves both as the body of the fake covers and, in the cache test, as the measure of how many
// bytes one stored cover takes.
QByteArray pngOfSize(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialized pixels. One fixed color makes the PNG the same size on each
    // call, so a size measured in a test matches the body the server sends.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every byte the cache folder holds, file names included.
QByteArray folderContents(const QString &folder)
{
    QByteArray all;
    // Without the Subdirectories flag, entries in nested folders would escape the search, and a
    // token check could pass without having read them.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The name goes in before the file is opened, so a token in a file name is found even when
        // the file cannot be read.
        all += path.toUtf8();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

} // namespace

// The tests share one fake server and one signed-in client, but each makes its own pipelines over
// a cache folder named for that test, so no cover cached by one test answers another. The server's
// request log is shared too: a test that counts fetches clears it first or compares with an
// earlier count.
class TestCoverImages : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before m_client and so destroyed after it, because the client is given a plain
    // pointer to these defaults.
    std::unique_ptr<Platform::UserDefaults> m_defaults;
    TestSupport::FakeServer m_server;
    std::unique_ptr<AudiobookshelfClient> m_client;

    // Two pipelines given the same folder name share one disk cache, which is how the tests stand
    // in for a later run of the app. Call this after initTestCase, or the client pointer is null.
    CoverPipeline::Options options(const QString &folder) const
    {
        CoverPipeline::Options o;
        o.client = m_client.get();
        o.cacheFolder = m_dir.filePath(folder);
        o.timeout = std::chrono::seconds(5);
        return o;
    }

    // Builds the address without contacting the server, so an id with no route is fine here. Both
    // dereferences rely on initTestCase having made the client.
    [[nodiscard]] Item::Image serverCover(const QString &id) const
    {
        return *m_client->address()->build(Item::ImageAddress::Kind::itemCover, id);
    }

    // What the provider over `pipeline` gives for `image` in a cell of `pixels`.
    static QImage provide(CoverPipeline &pipeline, const Item::Image &image, QSize pixels, QString *error = nullptr)
    {
        // Each call makes a new provider, so when a repeated request is answered without a fetch,
        // the answer comes from the pipeline and not from the provider.
        const std::unique_ptr<QQuickAsyncImageProvider> provider(CoverImages::makeProvider(pipeline));
        const QUrl source = CoverImages::sourceFor(ImageValue(image));
        // The path of the source starts with a slash that is not part of the id; mid(1) drops it.
        // The caller owns the returned response, hence the unique_ptr.
        std::unique_ptr<QQuickImageResponse> response(provider->requestImageResponse(source.path().mid(1), pixels));
        // The spy is attached after the request, so this relies on finished arriving through the
        // event loop and not from inside requestImageResponse.
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        // A timeout gives a null image too, but leaves the error string untouched. Tests that
        // expect a failure also check that the error is not empty, which tells a reported failure
        // from silence.
        if (!finished.wait(5000))
            return QImage();
        if (error)
            *error = response->errorString();
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        // No factory means no picture, where the view would show its placeholder; callers see that
        // as a null QImage.
        return factory ? factory->image() : QImage();
    }

    // Compares the path without its query, so fetches of one cover at different widths are counted
    // together. The width itself is checked through rawQuery.
    [[nodiscard]] QList<TestSupport::RecordedRequest> coverRequests(const QString &id) const
    {
        QList<TestSupport::RecordedRequest> out;
        for (const auto &request : m_server.requests()) {
            if (request.path == QStringLiteral("/api/items/%1/cover").arg(id))
                out.append(request);
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The server must listen before the client is made, since the client takes its address
        // from m_server.url().
        QVERIFY(m_server.listen());
        m_defaults = std::make_unique<Platform::UserDefaults>(m_dir.filePath(QStringLiteral("defaults.ini")));
        AudiobookshelfClient::Services services;
        services.defaults = m_defaults.get();
        m_client = std::make_unique<AudiobookshelfClient>(m_server.url(), token, services);
        // As the server does: covers only with the token.
        for (const auto &[id, width, height] : {std::tuple{"wide", 600, 300}, {"square", 400, 400}, {"big", 3000, 3000}})
            m_server.routeRequiringToken("GET", QStringLiteral("/api/items/%1/cover").arg(QLatin1String(id)), token,
                                         FakeResponse::status(200, pngOfSize(width, height), "image/png"));
        m_server.route("GET", QStringLiteral("/api/items/missing/cover"), FakeResponse::text("Not Found", 404));
        // This reply succeeds as a transfer and fails only when its body is decoded, a different
        // way to fail than the 404 above.
        m_server.route("GET", QStringLiteral("/api/items/garbage/cover"), FakeResponse::status(200, "<html>", "text/html"));
    }

    // Needs no pipeline and no transfer: sourceFor turns an image into an id, and imageFor finds
    // the image again from that id.
    void sourcesAreOpaqueAndStable()
    {
        const Item::Image cover = serverCover(QStringLiteral("li_1"));
        const QUrl source = CoverImages::sourceFor(ImageValue(cover));
        QCOMPARE(source.scheme(), QStringLiteral("image"));
        QCOMPARE(source.host(), QString::fromLatin1(CoverImages::providerId));
        QVERIFY(!source.toString().contains(QStringLiteral("127.0.0.1")));
        // The image is built a second time from scratch, so equal sources show that the id depends
        // on the content and not on the object. A changing source would make QML load the same
        // cover again.
        QCOMPARE(CoverImages::sourceFor(ImageValue(serverCover(QStringLiteral("li_1")))), source);
        QCOMPARE(CoverImages::imageFor(source.path().mid(1)), std::optional<Item::Image>(cover));
        QVERIFY(CoverImages::sourceFor(ImageValue(serverCover(QStringLiteral("li_2")))) != source);
        // The same address of another kind is another image.
        QVERIFY(CoverImages::sourceFor(ImageValue(Item::Image{cover.url, Item::Image::ImageType::remote})) != source);
        // Downloaded covers come through the provider too.
        const QUrl file = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("cover.png")));
        QCOMPARE(CoverImages::sourceFor(ImageValue(Item::Image{file, Item::Image::ImageType::local})).scheme(),
                 QStringLiteral("image"));
        // An empty value gives an empty URL, not an id that leads nowhere, and an unknown id gives
        // nullopt.
        QCOMPARE(CoverImages::sourceFor(ImageValue()), QUrl());
        QCOMPARE(CoverImages::imageFor(QStringLiteral("no-such-id")), std::nullopt);
    }

    // The step is the smallest of the widths that covers the longer side of the cell, up to 2048.
    // For a cell of 100 x 600 the longer side is 600; 512 is too small, so 1024 is asked for. An
    // invalid size leaves the width that the address was built with.
    void widthSteps_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QString>("width");
        QTest::newRow("no size: as built") << QSize() << "1000";
        QTest::newRow("a small row") << QSize(40, 40) << "128";
        QTest::newRow("exactly a step") << QSize(128, 128) << "128";
        QTest::newRow("just above") << QSize(129, 129) << "256";
        QTest::newRow("a 100 cell at twice the pixels") << QSize(200, 200) << "256";
        QTest::newRow("taller than wide") << QSize(100, 600) << "1024";
        QTest::newRow("beyond the last step") << QSize(5000, 5000) << "2048";
    }

    void widthSteps()
    {
        QFETCH(QSize, pixels);
        QFETCH(QString, width);
        const QUrl url = CoverPipeline::fetchUrl(serverCover(QStringLiteral("x")), pixels);
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("width")), width);
        // The address is built with a width already in it, so the step must replace that one;
        // adding a second would leave the choice to the server.
        QCOMPARE(QUrlQuery(url).allQueryItemValues(QStringLiteral("width")).size(), 1);
        // Images of other servers are fetched as they are.
        const QUrl remote(QStringLiteral("https://images.example/c.jpg?width=7"));
        QCOMPARE(CoverPipeline::fetchUrl(Item::Image{remote, Item::Image::ImageType::remote}, pixels), remote);
    }

    void serverCoverWithTheHeaderAtTheStepWidthThenFromTheCaches()
    {
        m_server.clearRequests();
        CoverPipeline pipeline(options(QStringLiteral("cache-a")));
        // Decoded no wider than the step (this server sends its 600 x 300 cover whatever the width).
        const QImage first = provide(pipeline, serverCover(QStringLiteral("wide")), QSize(100, 100));
        // The 600 x 300 cover shrinks to the 128 step with its shape kept: 300 * 128 / 600 = 64.
        QCOMPARE(first.size(), QSize(128, 64));
        auto requests = coverRequests(QStringLiteral("wide"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("Authorization"), std::optional<QByteArray>("Bearer " + token.toUtf8()));
        // Compares the whole query, so any further parameter, such as a token, would fail here.
        QCOMPARE(requests.first().rawQuery, QByteArray("width=128"));
        QVERIFY(!requests.first().target.contains("tok"));

        // A near size is the same step: the memory cache answers.
        QCOMPARE(provide(pipeline, serverCover(QStringLiteral("wide")), QSize(120, 90)).size(), QSize(128, 64));
        QCOMPARE(coverRequests(QStringLiteral("wide")).size(), 1);
        QVERIFY(pipeline.memoryCacheBytes() > 0);

        // Another step is another fetch.
        QCOMPARE(provide(pipeline, serverCover(QStringLiteral("wide")), QSize(300, 300)).size(), QSize(512, 256));
        // A cell of 300 needs the 512 step, so the 128 picture in memory cannot answer. The log
        // now holds both fetches.
        requests = coverRequests(QStringLiteral("wide"));
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.last().rawQuery, QByteArray("width=512"));

        // A new pipeline over the same folder (the next run) answers from the disk, offline.
        CoverPipeline nextRun(options(QStringLiteral("cache-a")));
        // The new pipeline starts with an empty memory cache, and this is read before its first
        // request, so the bytes can only come from the files that the first pipeline left.
        QVERIFY(nextRun.diskCacheBytes() > 0);
        QCOMPARE(provide(nextRun, serverCover(QStringLiteral("wide")), QSize(100, 100)).size(), QSize(128, 64));
        // Still the two earlier fetches: the picture came from the disk without asking the server
        // again.
        QCOMPARE(coverRequests(QStringLiteral("wide")).size(), 2);

        // Neither the cache folder nor its keys hold the token.
        const QByteArray stored = folderContents(pipeline.cacheFolder());
        // Guards the checks below, which would pass trivially on an empty folder.
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(token.toUtf8()));
        QVERIFY(!stored.contains(QUrl::toPercentEncoding(token)));
        QVERIFY(!stored.contains("tok"));
    }

    // Six cells asking for one cover at once (a home strip and rows made together) share one
    // transfer, and all get the image.
    void concurrentAsksForOneCoverShareOneTransfer()
    {
        // Other tests fetch this cover as well, so the log must be empty for the count of one at
        // the end to mean anything.
        m_server.clearRequests();
        CoverPipeline pipeline(options(QStringLiteral("cache-shared")));
        const std::unique_ptr<QQuickAsyncImageProvider> provider(CoverImages::makeProvider(pipeline));
        const QUrl source = CoverImages::sourceFor(ImageValue(serverCover(QStringLiteral("wide"))));
        std::vector<std::unique_ptr<QQuickImageResponse>> responses;
        std::vector<std::unique_ptr<QSignalSpy>> finished;
        for (int i = 0; i < 6; ++i) {
            // The six requests go out without a return to the event loop in between, so the first
            // transfer is still open when the last cell asks.
            responses.emplace_back(provider->requestImageResponse(source.path().mid(1), QSize(100, 100)));
            finished.push_back(std::make_unique<QSignalSpy>(responses.back().get(), &QQuickImageResponse::finished));
        }
        for (size_t i = 0; i < responses.size(); ++i) {
            // While the loop waits for one response, later ones may finish too. Their signal has
            // then already been counted, and wait() alone would sit out its timeout for a new one.
            QVERIFY(finished[i]->count() > 0 || finished[i]->wait(5000));
            std::unique_ptr<QQuickTextureFactory> factory(responses[i]->textureFactory());
            QVERIFY(factory);
            QCOMPARE(factory->image().size(), QSize(128, 64));
        }
        QCOMPARE(coverRequests(QStringLiteral("wide")).size(), 1);
    }

    void staleCoversAreFetchedAgainAndServeWhenTheServerFails()
    {
        auto o = options(QStringLiteral("cache-stale"));
        // With no time of freshness, a stored cover is stale at once, so the test need not wait
        // for it to age.
        o.freshFor = std::chrono::seconds(0);
        m_server.clearRequests();
        {
            // The inner scope ends this pipeline and its memory cache. What the next one finds can
            // only be on the disk.
            CoverPipeline pipeline(o);
            QVERIFY(!provide(pipeline, serverCover(QStringLiteral("square")), QSize(100, 100)).isNull());
        }
        CoverPipeline pipeline(o);
        QVERIFY(!provide(pipeline, serverCover(QStringLiteral("square")), QSize(100, 100)).isNull());
        // The second pipeline had a copy on disk and still went to the server, because the copy
        // was stale.
        QCOMPARE(coverRequests(QStringLiteral("square")).size(), 2);

        // The server now refuses: the stale copy still shows.
        const auto refusal = m_server.route("GET", QStringLiteral("/api/items/square/cover"), FakeResponse::text("Bad Gateway", 502));
        CoverPipeline offline(o);
        const QImage stale = provide(offline, serverCover(QStringLiteral("square")), QSize(100, 100));
        // Removed before the comparisons: a failing QCOMPARE leaves the function at once, and the
        // refusal would then stay in place for later tests that load this cover.
        m_server.removeRoute(refusal);
        QCOMPARE(stale.size(), QSize(128, 128));
        // The third request shows that the server was asked first and the stale copy used only
        // after its refusal.
        QCOMPARE(coverRequests(QStringLiteral("square")).size(), 3);
    }

    void cachesStayWithinTheirBounds()
    {
        auto o = options(QStringLiteral("cache-small"));
        // One 3000 x 3000 cover, decoded at its step (2048), takes 16 MiB.
        o.memoryBytes = 20ll * 1024 * 1024;
        const qint64 entry = pngOfSize(3000, 3000).size();
        // The bound is the size of one encoded cover, so the fetches below are sure to pass it and
        // force the disk cache to trim.
        o.diskBytes = entry;
        CoverPipeline pipeline(o);
        // Each size falls on another step: 2048, 1024, 512 and 256. At four bytes a pixel they
        // take 16, 4, 1 and a quarter MiB. The first two fill the 20 MiB exactly, so the third has
        // to push something out.
        for (const QSize &pixels : {QSize(2000, 2000), QSize(1000, 1000), QSize(500, 500), QSize(250, 250)}) {
            QVERIFY(!provide(pipeline, serverCover(QStringLiteral("big")), pixels).isNull());
            // Checked after each cover, so that a bound passed for a moment in the middle of the
            // loop is noticed too.
            QVERIFY(pipeline.memoryCacheBytes() <= o.memoryBytes);
        }
        // The largest step scales the big cover down to 2048.
        QCOMPARE(provide(pipeline, serverCover(QStringLiteral("big")), QSize(5000, 5000)).width(), 2048);
        QVERIFY(pipeline.memoryCacheBytes() <= o.memoryBytes);
        // The disk cache trims itself before it stores an entry: it holds at most one beyond its
        // bound (five were fetched).
        QVERIFY2(pipeline.diskCacheBytes() <= o.diskBytes + entry + 4096, qPrintable(QString::number(pipeline.diskCacheBytes())));
    }

    void redirectToAnotherOriginIsRefused()
    {
        TestSupport::FakeServer elsewhere;
        QVERIFY(elsewhere.listen());
        // The other server answers any path with a valid picture. If the redirect were followed,
        // provide would return an image and the test would fail.
        elsewhere.setFallback(FakeResponse::status(200, pngOfSize(10, 10), "image/png"));
        m_server.route("GET", QStringLiteral("/api/items/moved/cover"),
                       FakeResponse::status(302).withHeader("Location", elsewhere.url(QStringLiteral("/c.png")).toEncoded()));
        // This target is a cover that demands the token, so getting its picture also proves that
        // the header went along.
        m_server.route("GET", QStringLiteral("/api/items/near/cover"), FakeResponse::status(301).withHeader("Location", "/api/items/square/cover"));
        CoverPipeline pipeline(options(QStringLiteral("cache-redirect")));
        QString error;
        QVERIFY(provide(pipeline, serverCover(QStringLiteral("moved")), QSize(100, 100), &error).isNull());
        QVERIFY(!error.isEmpty());
        // No request at all may reach the other origin: refusing its answer afterwards would be
        // too late, since the request itself could carry the token.
        QCOMPARE(elsewhere.requestCount(), 0);
        // Within the server a redirect is followed, with the token.
        QCOMPARE(provide(pipeline, serverCover(QStringLiteral("near")), QSize(100, 100)).size(), QSize(128, 128));
    }

    void downloadedCoversComeFromTheirFiles()
    {
        const QString path = m_dir.filePath(QStringLiteral("downloaded.png"));
        {
            // The block closes the file, which writes out what is buffered, before the pipeline
            // reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pngOfSize(1600, 800));
        }
        // The count is compared with its value at the end, so a request to any path of the server
        // would show.
        const auto before = m_server.requestCount();
        CoverPipeline pipeline(options(QStringLiteral("cache-local")));
        const Item::Image local{QUrl::fromLocalFile(path), Item::Image::ImageType::local};
        // Read at the cell's step, without the network.
        QCOMPARE(provide(pipeline, local, QSize(200, 200)).size(), QSize(256, 128));
        // With no size there is no step, and the file is decoded at its full 1600 x 800. With the
        // 200 cell it came at the 256 step, with 800 * 256 / 1600 = 128 as its height.
        QCOMPARE(provide(pipeline, local, QSize()).size(), QSize(1600, 800));
        QCOMPARE(m_server.requestCount(), before);
        // A file that is gone (or none at all) is the placeholder.
        QFile::remove(path);
        // No file of this name was ever written, so neither the disk nor a cached picture of the
        // other file can answer.
        QVERIFY(provide(pipeline, Item::Image{QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.png"))),
                                              Item::Image::ImageType::local},
                        QSize(200, 200))
                    .isNull());
    }

    void failuresGiveThePlaceholder_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("404") << "missing";
        QTest::newRow("not an image") << "garbage";
    }

    void failuresGiveThePlaceholder()
    {
        QFETCH(QString, id);
        CoverPipeline pipeline(options(QStringLiteral("cache-failures")));
        QString error;
        QVERIFY(provide(pipeline, serverCover(id), QSize(100, 100), &error).isNull());
        QVERIFY(!error.isEmpty());
        // Both rows use the same folder, so neither may leave an entry behind. For the garbage row
        // this means that a successful reply which is not an image is not kept either.
        QCOMPARE(pipeline.diskCacheBytes(), 0);
    }

    void coverViewAsksForItsSizeInDevicePixels()
    {
        // Depends on the scale factor that main sets; at a ratio of 1 the view would ask for the
        // 128 step and the width below would be wrong.
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        // Declared before the view, so that it outlives the engine and the provider that works on
        // it.
        CoverPipeline pipeline(options(QStringLiteral("cache-view")));
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // The app's provider, over this test's pipeline.
        view.engine()->addImageProvider(QString::fromLatin1(CoverImages::providerId), CoverImages::makeProvider(pipeline));
        // Must come before setSource, which creates the root item with these values.
        view.setInitialProperties({{QStringLiteral("width"), 100},
                                   {QStringLiteral("image"), QVariant::fromValue(ImageValue(serverCover(QStringLiteral("square"))))}});
        view.setSource(QUrl(QStringLiteral("qrc:/Hearthlark/ItemImage.qml")));
        QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
        QQuickItem *cover = view.rootObject();
        QCOMPARE(cover->width(), 100.0);
        m_server.clearRequests();
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(cover->property("loaded").toBool(), 5000);
        const auto requests = coverRequests(QStringLiteral("square"));
        // A single request also shows that the view does not fetch the cover at some other size
        // first.
        QCOMPARE(requests.size(), 1);
        // 100 logical pixels are 200 device pixels: the 256 step.
        QCOMPARE(requests.first().rawQuery, QByteArray("width=256"));
        QVERIFY(!cover->findChild<QQuickItem *>(QStringLiteral("itemImagePlaceholder"))->isVisible());
    }
};

// Written out in place of QTEST_MAIN because the environment must be set before the application
// object is made.
int main(int argc, char **argv)
{
    // Qt reads the scale factor while QGuiApplication starts; set later, it would have no effect
    // on the device pixel ratio.
    qputenv("QT_SCALE_FACTOR", "2");
    // A platform chosen from outside is kept. Otherwise the offscreen one lets the view test run
    // without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestCoverImages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_coverimages.moc"
