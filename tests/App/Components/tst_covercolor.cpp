// The colour of a cover: the analyser on drawn images (solid, framed, transparent, any shape), and
// the object that runs it off the main thread for a header, on covers from the pipeline.

#include "App/Components/CoverColor.h"
#include "App/Components/ImageColorAnalyser.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <QCoro/QCoroTimer>

using App::CoverColor;
using App::ImageColorAnalyser;

Q_DECLARE_METATYPE(std::optional<QColor>)

namespace {

QImage solid(QSize size, QColor color, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(color);
    return image;
}

// A frame of `frame` around a busy inside: stripes of several colours.
QImage framed(QSize size, QColor frame, int border)
{
    QImage image = solid(size, frame);
    QPainter painter(&image);
    const QRect inside = image.rect().adjusted(border, border, -border, -border);
    const QColor stripes[] = {Qt::yellow, Qt::darkGreen, Qt::magenta, Qt::cyan};
    for (int x = inside.left(), i = 0; x <= inside.right(); x += 6, ++i)
        painter.fillRect(QRect(x, inside.top(), 6, inside.height()).intersected(inside), stripes[i % 4]);
    return image;
}

ImageValue imageValue()
{
    return ImageValue(Item::Image{QUrl(QStringLiteral("https://example.org/cover.png")), Item::Image::ImageType::remote});
}

} // namespace

class CoverColorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void backgroundColor_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<std::optional<QColor>>("expected");
        const QColor blue(0x33, 0x66, 0xcc);
        const QColor red(0xc8, 0x20, 0x20);
        QTest::newRow("solid square") << solid({600, 600}, blue) << std::optional(blue);
        QTest::newRow("solid wide") << solid({1000, 300}, blue) << std::optional(blue);
        QTest::newRow("solid tall, smaller than the analysis") << solid({20, 70}, blue) << std::optional(blue);
        QTest::newRow("one pixel") << solid({1, 1}, red) << std::optional(red);
        QTest::newRow("white") << solid({300, 300}, Qt::white) << std::optional(QColor(Qt::white));
        QTest::newRow("black") << solid({300, 300}, Qt::black) << std::optional(QColor(Qt::black));
        QTest::newRow("framed: the frame") << framed({500, 500}, red, 40) << std::optional(red);
        QTest::newRow("framed, wide: the frame") << framed({900, 400}, blue, 30) << std::optional(blue);
        QTest::newRow("null image") << QImage() << std::optional<QColor>();
        QTest::newRow("all transparent") << solid({200, 200}, Qt::transparent, QImage::Format_ARGB32)
                                         << std::optional<QColor>();
    }

    void backgroundColor()
    {
        QFETCH(QImage, image);
        QFETCH(std::optional<QColor>, expected);
        QCOMPARE(ImageColorAnalyser::backgroundColor(image), expected);
    }

    // The colour of a frame drawn over a transparent image: the transparent pixels do not count.
    void transparentPixelsDoNotCount()
    {
        QImage image = solid({200, 200}, Qt::transparent, QImage::Format_ARGB32);
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, 200, 4), QColor(0x10, 0x80, 0x40));
        painter.end();
        QCOMPARE(ImageColorAnalyser::backgroundColor(image), std::optional(QColor(0x10, 0x80, 0x40)));
    }

    void analysisScalesTheLongerSideToAHundred()
    {
        QCOMPARE(ImageColorAnalyser::scaledForAnalysis(solid({1000, 500}, Qt::red)).size(), QSize(100, 50));
        QCOMPARE(ImageColorAnalyser::scaledForAnalysis(solid({300, 1200}, Qt::red)).size(), QSize(25, 100));
        QCOMPARE(ImageColorAnalyser::scaledForAnalysis(solid({40, 40}, Qt::red)).size(), QSize(100, 100));
    }

    // The object: the colour arrives from the worker; a cover that does not load, or a page that
    // went meanwhile, changes nothing.
    void coverColorFollowsTheCover()
    {
        const QColor green(0x20, 0xa0, 0x50);
        int loads = 0;
        CoverColor color([&](Item::Image) -> QCoro::Task<QImage> {
            ++loads;
            co_return framed({400, 400}, green, 30);
        }, nullptr);
        QSignalSpy changed(&color, &CoverColor::colorChanged);
        QVERIFY(!color.found());
        color.analyse();
        QCOMPARE(loads, 0); // no image: nothing to load
        color.setImage(imageValue());
        color.analyse();
        QTRY_VERIFY(color.found());
        QCOMPARE(color.color(), green);
        // Again, on the next appearance: the same colour, no change to announce.
        color.analyse();
        QTRY_COMPARE(loads, 2);
        QTest::qWait(50);
        QCOMPARE(changed.size(), 1);
    }

    void coverColorFailuresLeaveTheColour()
    {
        bool fail = false;
        CoverColor color([&](Item::Image) -> QCoro::Task<QImage> {
            co_return fail ? QImage() : solid({50, 50}, Qt::darkRed);
        }, nullptr);
        color.setImage(imageValue());
        color.analyse();
        QTRY_VERIFY(color.found());
        fail = true;
        color.analyse();
        QTest::qWait(50);
        QCOMPARE(color.color(), QColor(Qt::darkRed));
    }

    // A downloaded cover, through the cover pipeline as the cover views read it.
    void coverColorReadsLocalCovers()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cover.png"));
        QVERIFY(solid({120, 80}, QColor(0x44, 0x22, 0x88)).save(path));
        CoverColor color;
        color.setImage(ImageValue(Item::Image{QUrl::fromLocalFile(path), Item::Image::ImageType::local}));
        color.analyse();
        QTRY_COMPARE(color.color(), QColor(0x44, 0x22, 0x88));
        // A file that is not there: nothing.
        CoverColor missing;
        missing.setImage(ImageValue(Item::Image{QUrl::fromLocalFile(path + QStringLiteral(".missing")),
                                                Item::Image::ImageType::local}));
        missing.analyse();
        QTest::qWait(100);
        QVERIFY(!missing.found());
    }

    // A page that goes while its cover loads: the load runs to its end, and its colour is written
    // nowhere (a page that stays, loading beside it, gets its colour at that very time).
    void pageGoneDuringTheLoad()
    {
        int loaded = 0;
        const CoverColor::Loader slowLoad = [&loaded](Item::Image) -> QCoro::Task<QImage> {
            QTimer timer;
            timer.start(100);
            co_await timer;
            ++loaded;
            co_return solid({50, 50}, Qt::blue);
        };
        auto gone = std::make_unique<CoverColor>(slowLoad, nullptr);
        CoverColor stays(slowLoad, nullptr);
        for (CoverColor *color : {gone.get(), &stays}) {
            color->setImage(imageValue());
            color->analyse();
        }
        gone.reset();
        QTRY_COMPARE(loaded, 2);
        QTRY_VERIFY(stays.found());
        QCOMPARE(stays.color(), QColor(Qt::blue));
        // Every analysis is done and its answer delivered: the one of the page that went reached
        // nothing (writing it would have written into a destroyed object).
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(stays.color(), QColor(Qt::blue));
    }
};

QTEST_GUILESS_MAIN(CoverColorTest)
#include "tst_covercolor.moc"
