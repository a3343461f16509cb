// The C++ behind the shared components: the brightness test of header colours, when the
// navigation bar of a detail page shows, and which description links open.

#include "App/Components/HeaderChrome.h"
#include "App/Components/RichText.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QtTest>

// Stands in for the desktop's browser: records what would have been opened.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    // In order of opening; a link opened twice would show up twice.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

class TestComponentSupport : public QObject {
    Q_OBJECT
private:
    LinkRecorder m_browser;
    // Has to cover each scheme used in onlyWebLinksOpen_data, the refused ones included: a wrongly
    // opened link then fails the comparison instead of starting a program. A row with a new scheme
    // needs an entry here.
    const QStringList m_schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                QStringLiteral("javascript"), QStringLiteral("mailto"), QStringLiteral("data"),
                                QStringLiteral("ftp")};

private Q_SLOTS:
    void initTestCase()
    {
        // Every scheme tried below lands here, so that nothing is ever really opened.
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, &m_browser, "open");
    }
    void cleanupTestCase()
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // The numbers in the row names are the channel weights: brightness is 0.299 red + 0.587 green
    // + 0.114 blue, and a colour is light only when that is above the threshold.
    void isLight_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<float>("threshold");
        QTest::addColumn<bool>("light");
        QTest::newRow("white") << QColor(Qt::white) << 0.5f << true;
        QTest::newRow("black") << QColor(Qt::black) << 0.5f << false;
        QTest::newRow("green 0.587") << QColor::fromRgbF(0, 1, 0) << 0.5f << true;
        QTest::newRow("red 0.299") << QColor::fromRgbF(1, 0, 0) << 0.5f << false;
        // The threshold drops to 0.1 because full blue reaches just 0.114, which would count as
        // dark at 0.5.
        QTest::newRow("blue 0.114") << QColor::fromRgbF(0, 0, 1) << 0.1f << true;
        // Exactly at the threshold: not light.
        QTest::newRow("red at its own brightness") << QColor::fromRgbF(1, 0, 0) << float(0.299) << false;
        // Alpha plays no part: white at 0.2 opacity still has brightness 1.
        QTest::newRow("translucent white") << QColor::fromRgbF(1, 1, 1, 0.2f) << 0.5f << true;
        // Full red and green without blue: 0.299 + 0.587 = 0.886, above 0.5.
        QTest::newRow("hsv yellow") << QColor::fromHsvF(1.0f / 6, 1, 1) << 0.5f << true;
        // An invalid colour is not light even at the lowest threshold, 0.
        QTest::newRow("invalid") << QColor() << 0.0f << false;
    }
    void isLight()
    {
        QFETCH(QColor, color);
        QFETCH(float, threshold);
        QFETCH(bool, light);
        QCOMPARE(App::HeaderChrome::isLight(color, threshold), light);
    }

    // The bar shows while the first value is strictly below the second: 49 against 50 shows it, 50
    // against 50 does not. The same holds below zero, where -251 is under -250.
    void navigationBarVisible()
    {
        using App::HeaderChrome;
        QVERIFY(HeaderChrome::navigationBarVisible(49, 50));
        QVERIFY(!HeaderChrome::navigationBarVisible(50, 50));
        QVERIFY(!HeaderChrome::navigationBarVisible(100, 50));
        QVERIFY(HeaderChrome::navigationBarVisible(-251, -250));
        QVERIFY(!HeaderChrome::navigationBarVisible(-250, -250));
        // Comparisons with NaN are false, so an unknown position hides the bar. Rewriting the test
        // as "not greater or equal" would flip this case.
        QVERIFY(!HeaderChrome::navigationBarVisible(qQNaN(), 50));
    }

    void onlyWebLinksOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.org/book?id=1" << true;
        QTest::newRow("http") << "http://example.org/" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("mailto") << "mailto:someone@example.org" << false;
        QTest::newRow("data") << "data:text/html,<script>x</script>" << false;
        QTest::newRow("ftp") << "ftp://example.org/file" << false;
        // The scheme alone is not enough: a web link without a host is refused too.
        QTest::newRow("no host") << "http:///path" << false;
        QTest::newRow("relative") << "/relative/path" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyWebLinksOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        // The recorder is shared by the rows, so links from the row before must go first.
        m_browser.opened.clear();
        App::RichText richText;
        QCOMPARE(richText.openLink(link), opens);
        // Checks the effect as well as the return value: an accepted link arrives exactly once and
        // unchanged, a refused one leaves the list empty.
        QCOMPARE(m_browser.opened, opens ? QList<QUrl>{QUrl(link)} : QList<QUrl>());
    }

    // Sends one description through three methods that must agree on which links count. The
    // javascript link is missing from the list and loses its anchor in the styled text, yet its
    // label "b" stays readable in both text results.
    void linksOfADescription()
    {
        App::RichText richText;
        const QString html = QStringLiteral("<p><a href=\"https://a.org\">a</a> <a href=\"javascript:x\">b</a> "
                                            "<a href=\"http://c.org/\">c</a></p>");
        QCOMPARE(richText.linksOf(html), (QStringList{QStringLiteral("https://a.org"), QStringLiteral("http://c.org/")}));
        QCOMPARE(richText.plainText(html), QStringLiteral("a b c"));
        // The first colour goes on both remaining links as their text colour. The 0 and the white
        // give a background to the first link only, so the second has no background-color in its
        // style.
        QCOMPARE(richText.fromHtml(html, QColor(0xc8, 0x55, 0x3d), 0, QColor(Qt::white)),
                 QStringLiteral("<p><a href=\"https://a.org\" style=\"color:#c8553d;background-color:#ffffff\">a</a> b "
                                "<a href=\"http://c.org/\" style=\"color:#c8553d\">c</a></p>"));
    }
};

QTEST_MAIN(TestComponentSupport)
#include "tst_componentsupport.moc"
