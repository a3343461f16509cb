#include "Base/Model/HtmlText.h"

#include <QRandomGenerator>
#include <QtTest>

class TestHtmlText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plainText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Just words" << "Just words";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("inline tags join") << "<b>bo</b>ld <i>and</i> <a href=\"x\">link</a>" << "bold and link";
        QTest::newRow("paragraphs") << "<p>One</p><p>Two</p>" << "One Two";
        QTest::newRow("br") << "line<br>next<br/>last<BR />" << "line next last";
        QTest::newRow("list") << "<ul><li>a</li><li>b</li></ul>" << "a b";
        QTest::newRow("div and headings") << "<h1>Title</h1><div>Body</div>" << "Title Body";
        QTest::newRow("table cells") << "<table><tr><td>a</td><td>b</td></tr></table>" << "a b";
        QTest::newRow("whole document") << "<!DOCTYPE html><html><head><title>T</title></head>"
                                           "<body><p>Body</p></body></html>"
                                        << "T Body";
        QTest::newRow("whitespace normalised") << "  \n\t<p>  a \n\n b  </p>\r\n " << "a b";
        QTest::newRow("nbsp is whitespace") << "a&nbsp;&nbsp; b\u00a0c" << "a b c";
        QTest::newRow("named entities") << "&lt;tag&gt; &amp; &quot;q&quot; &apos;s&apos; &hellip; &euro;"
                                        << "<tag> & \"q\" 's' \u2026 \u20ac";
        QTest::newRow("umlauts") << "M&uuml;ller &szlig;" << "Müller ß";
        QTest::newRow("decimal reference") << "&#65;&#66" << "AB";
        QTest::newRow("hex reference") << "&#x1F600; &#X41;" << "\U0001F600 A";
        QTest::newRow("invalid code points") << "&#0;&#xD800;&#x110000;&#99999999999999;"
                                             << "\ufffd\ufffd\ufffd\ufffd";
        QTest::newRow("unknown entity stays") << "&bogus; AT&T &# &" << "&bogus; AT&T &# &";
        QTest::newRow("lone less-than") << "1 < 2 and 3<4" << "1 < 2 and 3<4";
        QTest::newRow("comment dropped") << "a<!-- <p>hidden</p> -->b" << "ab";
        QTest::newRow("script and style dropped")
            << "a<script>if (x < y) document.write('<p>no</p>');</script> b<style>p{}</style>c"
            << "a b c";
        QTest::newRow("script end tag case") << "a<SCRIPT>x</scriptx></ScRiPt >b" << "a b";
        QTest::newRow("quoted greater-than in attribute") << "<a title=\"x > y\">text</a>" << "text";
        QTest::newRow("unquoted apostrophe in attribute") << "<p data-x=it's>ok</p>" << "ok";
        QTest::newRow("entity in attribute not shown") << "<img alt=\"&amp;\">x" << "x";
        QTest::newRow("bogus end tag") << "a</ >b</>c" << "abc";
        QTest::newRow("processing instruction") << "<?xml version=\"1.0\"?>x" << "x";
        QTest::newRow("cdata") << "<![CDATA[x]]>y" << "y";
    }
    void plainText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(htmlToPlainText(html), text);
    }

    void malformedInputNeverFails_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("unclosed tag") << "a<p class='x" << "a";
        QTest::newRow("unclosed quote") << "a<p title=\"x>b" << "a";
        QTest::newRow("unclosed comment") << "a<!-- b" << "a";
        QTest::newRow("unclosed script") << "a<script>b" << "a";
        QTest::newRow("lone less-than at end") << "a<" << "a<";
        QTest::newRow("lone ampersand at end") << "a&" << "a&";
        QTest::newRow("unterminated reference") << "&#x41" << "A";
        QTest::newRow("end tag at end") << "a</" << "a</";
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QString(QChar(0xD800));
    }
    void malformedInputNeverFails()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(htmlToPlainText(html), text);
    }

    void randomMarkupNeverCrashes()
    {
        // Fixed seed: random soup of markup characters must give some text and never hang.
        QRandomGenerator random(20231226);
        const QString alphabet = QStringLiteral("<>/!-&#;x'\"= apscriptbr\n\u00a0");
        for (int round = 0; round < 500; ++round) {
            QString soup;
            const int length = random.bounded(200);
            for (int i = 0; i < length; ++i)
                soup.append(alphabet.at(random.bounded(alphabet.size())));
            const QString text = htmlToPlainText(soup);
            QVERIFY(!text.startsWith(u' ') && !text.endsWith(u' '));
            QVERIFY(!text.contains(QStringLiteral("  ")));
        }
    }

    void deepNestingIsLinear()
    {
        QString html;
        for (int i = 0; i < 20000; ++i)
            html += QStringLiteral("<div><span>");
        html += QStringLiteral("deep");
        QCOMPARE(htmlToPlainText(html), QStringLiteral("deep"));
    }
};

QTEST_GUILESS_MAIN(TestHtmlText)
#include "tst_htmltext.moc"
