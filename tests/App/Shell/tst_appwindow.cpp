// The app's window as the desktop sees it, built as the app builds it (Main.qml with the root
// inside): its icon, Ctrl+Q, and coming to the front when the desktop's media controls or a second
// launch ask. Offscreen with the other tests, and once more under Xvfb, where "to the front" is
// the X server's stacking order.

#include "App/Components/LiveItemStates.h"
#include "App/Shell/AppWindow.h"
#include "Platform/AppInfo.h"
#include "Platform/Localization.h"
#include "Platform/MprisService.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <clocale>

namespace {

// The X server's stacking order of the top-level windows, bottom first; empty off X11.
QList<WId> stackingOrder()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection())
        return {};
    xcb_connection_t *connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    QList<WId> order;
    if (!tree)
        return order;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        order.append(children[i]);
    std::free(tree);
    return order;
}

bool isAbove(const QWindow &upper, const QWindow &lower)
{
    const QList<WId> order = stackingOrder();
    return order.indexOf(upper.winId()) > order.indexOf(lower.winId());
}

} // namespace

class TestAppWindow : public QObject {
    Q_OBJECT

    QQmlApplicationEngine *m_engine = nullptr;
    QQuickWindow *m_window = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // As the app starts its window (Shell/AppMain.cpp).
        std::setlocale(LC_NUMERIC, "C");
        Platform::Localization::install(*QCoreApplication::instance());
        App::LiveItemStates::install();
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QGuiApplication::setQuitOnLastWindowClosed(false);
        m_engine = new QQmlApplicationEngine(this);
        m_engine->load(QUrl(QStringLiteral("qrc:/Hearthlark/Main.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        App::prepareAppWindow(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void iconIsTheAppsId()
    {
        // From the resources while no icon theme has it (a build run from its folder)...
        QVERIFY(!m_window->icon().isNull());
        QVERIFY(!m_window->icon().pixmap(48).isNull());
        // ...and the app's id in the theme the installed app puts it in.
        QTemporaryDir themes;
        QVERIFY(QDir(themes.path()).mkpath(QStringLiteral("hicolor/scalable/apps")));
        QFile index(themes.filePath(QStringLiteral("hicolor/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n[scalable/apps]\nSize=64\nType=Scalable\n"
                    "MinSize=8\nMaxSize=512\n");
        index.close();
        QVERIFY(QFile::copy(QStringLiteral(":/Hearthlark/icons/Logo.svg"),
                            themes.filePath(QStringLiteral("hicolor/scalable/apps/io.qvb.hearthlark.svg"))));
        const QStringList searchPaths = QIcon::themeSearchPaths();
        const QString theme = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        QCOMPARE(App::appIcon().name(), Platform::AppInfo::identifier());
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(theme);
    }

    void raisedToTheFront_data()
    {
        QTest::addColumn<bool>("minimized");
        QTest::newRow("behind another window") << false;
        QTest::newRow("minimized") << true;
    }
    void raisedToTheFront()
    {
        QFETCH(bool, minimized);
        QWindow other;
        other.resize(300, 300);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.raise();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        if (minimized)
            m_window->showMinimized();
        if (!stackingOrder().isEmpty())
            QTRY_VERIFY(isAbove(other, *m_window));

        // What MPRIS Raise does (and a second launch, through the same call).
        QVERIFY(Platform::MprisService::canRaise());
        Platform::MprisService::raise();
        QVERIFY(m_window->isVisible());
        QVERIFY(!(m_window->windowStates() & Qt::WindowMinimized));
        QTRY_VERIFY(m_window->isActive());
        // On top, not only focused.
        if (!stackingOrder().isEmpty())
            QTRY_VERIFY(isAbove(*m_window, other));
    }

    void ctrlQClosesTheWindowAsClosingItDoes()
    {
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QSignalSpy closing(m_window, &QQuickWindow::closing);
        QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
        // The close goes the way of the window's close button: the app quits on its last window
        // closed, and everything that runs at the quit (the player's closing report) follows.
        QCOMPARE(closing.count(), 1);
        QVERIFY(!m_window->isVisible());
    }

    void cleanupTestCase()
    {
        delete m_engine;
        QVERIFY(!Platform::MprisService::canRaise());
    }
};

QTEST_MAIN(TestAppWindow)
#include "tst_appwindow.moc"
