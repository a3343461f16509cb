// The window's size: a desktop size at the first start, fitted to the screen, and the size of the
// last run at every later one, through the app's own window (Main.qml) opened twice.

#include "App/Components/LiveItemStates.h"
#include "App/Shell/WindowGeometry.h"
#include "Platform/Localization.h"
#include "Platform/UserDefaults.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include <clocale>
#include <memory>

using App::WindowGeometry;

Q_DECLARE_METATYPE(std::optional<QSize>)

class WindowGeometryTest : public QObject {
    Q_OBJECT

    // The app's window as a start makes it; null when it did not load.
    static std::unique_ptr<QQmlApplicationEngine> openWindow(QQuickWindow *&window)
    {
        auto engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->load(QUrl(QStringLiteral("qrc:/Hearthlark/Main.qml")));
        window = engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        return engine;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Platform::Localization::install(*QCoreApplication::instance());
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        std::setlocale(LC_NUMERIC, "C");
        App::LiveItemStates::install();
    }

    void sizeOnTheScreen_data()
    {
        QTest::addColumn<std::optional<QSize>>("stored");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("expected");
        const std::optional<QSize> none;
        QTest::newRow("first start, laptop") << none << QSize(1280, 770) << QSize(1100, 693);
        QTest::newRow("first start, full HD") << none << QSize(1920, 1050) << QSize(1100, 800);
        QTest::newRow("first start, small screen") << none << QSize(800, 600) << QSize(720, 540);
        QTest::newRow("last run's size") << std::optional(QSize(900, 640)) << QSize(1920, 1050) << QSize(900, 640);
        QTest::newRow("last run on a larger screen") << std::optional(QSize(1800, 1000)) << QSize(1280, 770)
                                                     << QSize(1280, 770);
        QTest::newRow("nothing usable stored") << std::optional(QSize(0, 0)) << QSize(1920, 1050) << QSize(1100, 800);
    }
    void sizeOnTheScreen()
    {
        QFETCH(std::optional<QSize>, stored);
        QFETCH(QSize, screen);
        QFETCH(QSize, expected);
        QCOMPARE(WindowGeometry::fittedSize(stored, screen), expected);
    }

    // Two runs of the app's window: the second opens at the size the first ended with.
    void sizeRememberedAcrossRuns()
    {
        auto &defaults = Platform::UserDefaults::standard();
        for (const char *key : {"window.width", "window.height", "window.maximized"})
            defaults.remove(QString::fromLatin1(key));
        const QSize screen = QGuiApplication::primaryScreen()->availableSize();

        QQuickWindow *window = nullptr;
        auto first = openWindow(window);
        QVERIFY(window);
        QCOMPARE(window->size(), WindowGeometry::defaultSize(screen).expandedTo(window->minimumSize()));
        const QSize chosen = QSize(640, 530).boundedTo(screen).expandedTo(window->minimumSize());
        QVERIFY(chosen != window->size());
        window->resize(chosen);
        QTRY_COMPARE(window->size(), chosen);
        first.reset(); // the window closes, the app ends

        auto second = openWindow(window);
        QVERIFY(window);
        QCOMPARE(window->size(), chosen);
        QCOMPARE(window->visibility() == QWindow::Maximized, false);
    }
};

QTEST_MAIN(WindowGeometryTest)
#include "tst_windowgeometry.moc"
