/*
 * Checks the two conversions of HTML: to plain text on one line, and to a small set of tags
 * without foreign styles, images or unwanted links. Tables pair an input with the exact output,
 * and one test reads back the list of links and sets their colours. Two tests feed in random
 * characters with a fixed seed and check only rules that must hold for such output, such as no
 * doubled spaces or balanced tags. The last test nests elements very deeply in both conversions.
 */
#include "Base/Model/HtmlText.h"

#include <QRandomGenerator>
#include <QtTest>

// The conversions are free functions whose result depends only on their arguments, so the tests
// can run in any order and need no setup.
class TestHtmlText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plainText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Just words" << "Just words";
        QTest::newRow("empty") << "" << "";
        // Inline tags vanish without a trace, so "bo" and "ld" form one word; the spaces in the
        // result come from the input.
        QTest::newRow("inline tags join") << "<b>bo</b>ld <i>and</i> <a href=\"x\">link</a>" << "bold and link";
        // A block element separates words by one space, but leaves none at the start or end of the
        // text.
        QTest::newRow("paragraphs") << "<p>One</p><p>Two</p>" << "One Two";
        QTest::newRow("br") << "line<br>next<br/>last<BR />" << "line next last";
        QTest::newRow("list") << "<ul><li>a</li><li>b</li></ul>" << "a b";
        QTest::newRow("div and headings") << "<h1>Title</h1><div>Body</div>" << "Title Body";
        QTest::newRow("table cells") << "<table><tr><td>a</td><td>b</td></tr></table>" << "a b";
        QTest::newRow("whole document") << "<!DOCTYPE html><html><head><title>T</title></head>"
                                           "<body><p>Body</p></body></html>"
                                        << "T Body";
        QTest::newRow("whitespace normalised") << "  \n\t<p>  a \n\n b  </p>\r\n " << "a b";
        // The entity and the character U+00A0 itself both count as white space, so the two
        // entities and the blank after them shrink to one space.
        QTest::newRow("nbsp is whitespace") << "a&nbsp;&nbsp; b\u00a0c" << "a b c";
        QTest::newRow("named entities") << "&lt;tag&gt; &amp; &quot;q&quot; &apos;s&apos; &hellip; &euro;"
                                        << "<tag> & \"q\" 's' \u2026 \u20ac";
        QTest::newRow("umlauts") << "M&uuml;ller &szlig;" << "Müller ß";
        // The second reference has no semicolon and is still read: 65 is "A" and 66 is "B".
        QTest::newRow("decimal reference") << "&#65;&#66" << "AB";
        QTest::newRow("hex reference") << "&#x1F600; &#X41;" << "\U0001F600 A";
        // Zero, half of a surrogate pair, a number above 10FFFF and one too large for 32 bits:
        // each gives exactly one replacement character, so the number must not wrap round while it
        // is read.
        QTest::newRow("invalid code points") << "&#0;&#xD800;&#x110000;&#99999999999999;"
                                             << "\ufffd\ufffd\ufffd\ufffd";
        // An ampersand that begins no known reference is ordinary text and stays, together with
        // what follows it.
        QTest::newRow("unknown entity stays") << "&bogus; AT&T &# &" << "&bogus; AT&T &# &";
        // "<" opens a tag only if a suitable character follows; before a space or a digit it is
        // text.
        QTest::newRow("lone less-than") << "1 < 2 and 3<4" << "1 < 2 and 3<4";
        // The comment leaves no space, and the tags inside it have no effect, otherwise the
        // paragraph would separate "a" from "b".
        QTest::newRow("comment dropped") << "a<!-- <p>hidden</p> -->b" << "ab";
        // The content of a script is skipped up to its end tag, so "x < y" and the quoted tags are
        // not read as markup. The space between "b" and "c" comes from the dropped style element.
        QTest::newRow("script and style dropped")
            << "a<script>if (x < y) document.write('<p>no</p>');</script> b<style>p{}</style>c"
            << "a b c";
        // "</scriptx>" does not end the script, since the whole name has to match; letter case and
        // a space before ">" do not matter.
        QTest::newRow("script end tag case") << "a<SCRIPT>x</scriptx></ScRiPt >b" << "a b";
        // Inside quotes ">" does not end the tag; otherwise ' y">' would show up in the text.
        QTest::newRow("quoted greater-than in attribute") << "<a title=\"x > y\">text</a>" << "text";
        // An apostrophe in the middle of an unquoted value opens no quote. If it did, the rest of
        // the text would be swallowed.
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
        // A tag that is never closed takes everything up to the end of the input with it, and so
        // do an open quote, comment or script in the next rows.
        QTest::newRow("unclosed tag") << "a<p class='x" << "a";
        QTest::newRow("unclosed quote") << "a<p title=\"x>b" << "a";
        QTest::newRow("unclosed comment") << "a<!-- b" << "a";
        QTest::newRow("unclosed script") << "a<script>b" << "a";
        // With nothing after it, "<" cannot be a tag and is kept as text, as is "</" further down.
        QTest::newRow("lone less-than at end") << "a<" << "a<";
        QTest::newRow("lone ampersand at end") << "a&" << "a&";
        QTest::newRow("unterminated reference") << "&#x41" << "A";
        QTest::newRow("end tag at end") << "a</" << "a</";
        // Half of a surrogate pair is no valid character but is passed through unchanged.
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
        // Contains the letters of "script", "br", "a" and "p", so that real tags can arise by
        // chance, along with a line break and a no-break space for the handling of white space.
        const QString alphabet = QStringLiteral("<>/!-&#;x'\"= apscriptbr\n\u00a0");
        for (int round = 0; round < 500; ++round) {
            QString soup;
            // From 0 to 199 characters, so the empty text can occur too.
            const int length = random.bounded(200);
            for (int i = 0; i < length; ++i)
                soup.append(alphabet.at(random.bounded(alphabet.size())));
            const QString text = htmlToPlainText(soup);
            // These two rules hold for any input: no space at either end and never two in a row.
            QVERIFY(!text.startsWith(u' ') && !text.endsWith(u' '));
            QVERIFY(!text.contains(QStringLiteral("  ")));
        }
    }

    void richText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("rich");
        QTest::newRow("plain") << "Just words" << "Just words";
        QTest::newRow("empty") << "" << "";
        // Bold is dropped, while the paragraph and the link stay. The target is decoded and
        // escaped again, so &amp; does not become &amp;amp;.
        QTest::newRow("paragraph, bold and link")
            << "<p>A <b>bold</b> word and <a href=\"https://example.org/a?b=1&amp;c=2\">a link</a>.</p>"
            << "<p>A bold word and <a href=\"https://example.org/a?b=1&amp;c=2\">a link</a>.</p>";
        // A heading becomes a plain paragraph; tags that only change the look go, and their text
        // stays.
        QTest::newRow("fonts and colours dropped")
            << "<h2 style=\"color:red\">T</h2><font face=x size=7 color=blue><i>i</i><em>e</em><strong>s</strong></font>"
            << "<p>T</p>ies";
        QTest::newRow("structure kept") << "<div>a<br/>b</div><ul><li>1</li><li>2</li></ul><ol><li>x</li></ol>"
                                        << "<p>a<br>b</p><ul><li>1</li><li>2</li></ul><ol><li>x</li></ol>";
        QTest::newRow("underline, strike, quote") << "<u>u</u><del>d</del><blockquote>q</blockquote>"
                                                  << "<u>u</u><s>d</s><blockquote>q</blockquote>";
        // Text is decoded first and then escaped for output, so a bare ">" and the quotes come out
        // as entities as well.
        QTest::newRow("text escaped") << "1 &lt; 2 &amp; 3 > 2 \"q\"" << "1 &lt; 2 &amp; 3 &gt; 2 &quot;q&quot;";
        // The title is dropped here, while the plain text of a whole document keeps it.
        QTest::newRow("script, style and head dropped")
            << "<head><title>T</title><style>p{}</style></head>a<script>alert('<b>')</script>b"
            << "ab";
        QTest::newRow("no image, no remote style sheet")
            << "<img src=\"https://tracker.example/p.gif\"><link rel=stylesheet href=\"https://x/s.css\">t"
            << "t";
        QTest::newRow("no attributes but the target")
            << "<p style=\"background:url(https://x/y)\" onclick=\"go()\" class=c>t</p>"
            << "<p>t</p>";
        // Only the tag is removed, not the words. The last link has the scheme http but no host,
        // so it is refused too.
        QTest::newRow("other link schemes shown as text")
            << "<a href=\"javascript:alert(1)\">j</a> <a href=\"file:///etc/passwd\">f</a> "
               "<a href=\"/relative\">r</a> <a href=\"data:text/html,x\">d</a> <a href=\"http:///nohost\">n</a>"
            << "j f r d n";
        // White space around the target is cut off. The scheme is compared without regard to
        // letter case, but the target is written out as it was.
        QTest::newRow("scheme in capitals and padding") << "<a href=\" HTTPS://Example.org/ \">x</a>"
                                                        << "<a href=\"HTTPS://Example.org/\">x</a>";
        QTest::newRow("apostrophe in the target escaped") << "<a href=\"https://x.org/it's&amp;\">x</a>"
                                                          << "<a href=\"https://x.org/it&#39;s&amp;\">x</a>";
        QTest::newRow("double quote in the target refused") << "<a href='https://x.org/\"onmouseover=a'>x</a>" << "x";
        // &#x61; is the letter "a". The target must be decoded before its scheme is checked, or
        // "javascript" would not be recognised.
        QTest::newRow("entity-hidden scheme") << "<a href=\"jav&#x61;script:x\">x</a>" << "x";
        // Elements still open at the end are closed from the inside out: p, li, ul.
        QTest::newRow("unbalanced closed at the end") << "<ul><li>a<p>b" << "<ul><li>a<p>b</p></li></ul>";
        QTest::newRow("stray closing tags dropped") << "a</p></ul></a>b" << "ab";
        // The end tag of the quote closes the paragraph inside it first, so the output never has
        // crossed tags.
        QTest::newRow("closing an outer element closes the inner") << "<blockquote><p>a</blockquote>b"
                                                                   << "<blockquote><p>a</p></blockquote>b";
        // The second link closes the first. The first </a> then ends the second link, and the last
        // one has nothing left to close, so "3" is plain text.
        QTest::newRow("links do not nest")
            << "<a href=http://a.org>1<a href=http://b.org>2</a>3</a>"
            << "<a href=\"http://a.org\">1</a><a href=\"http://b.org\">2</a>3";
        // The self-closed element has no content to skip, so "a" after it is kept.
        QTest::newRow("self-closed hidden element") << "<svg/>a<iframe src=x></iframe>b" << "ab";
    }
    void richText()
    {
        QFETCH(QString, html);
        QFETCH(QString, rich);
        QCOMPARE(htmlToRichText(html), rich);
    }

    void richTextLinksAndTheirLook()
    {
        const QString html = QStringLiteral("<a href=\"https://x.org\">x</a> <a href=\"ftp://y\">y</a> <a href=\"http://z.org/\">z</a>");
        QStringList links;
        RichTextOptions options;
        options.linkColor = QStringLiteral("#c8553d");
        // Counts from 0 and only over links that are kept: the ftp link gets no number, so 1 is
        // the link to z.org.
        options.markedLink = 1;
        options.markedLinkBackground = QStringLiteral("#f0d5cf");
        QCOMPARE(htmlToRichText(html, options, &links),
                 QStringLiteral("<a href=\"https://x.org\" style=\"color:#c8553d\">x</a> y "
                                "<a href=\"http://z.org/\" style=\"color:#c8553d;background-color:#f0d5cf\">z</a>"));
        // The list holds the kept targets in the order of the text, so an index in it means the
        // same link as markedLink.
        QCOMPARE(links, (QStringList{QStringLiteral("https://x.org"), QStringLiteral("http://z.org/")}));
        // Only colours: nothing else reaches the style attribute.
        options.linkColor = QStringLiteral("red;background:url(x)");
        // -1 marks no link, so the background colour that is still set must not appear either.
        options.markedLink = -1;
        QCOMPARE(htmlToRichText(QStringLiteral("<a href=\"https://x.org\">x</a>"), options),
                 QStringLiteral("<a href=\"https://x.org\">x</a>"));
    }

    void randomMarkupGivesBalancedRichText()
    {
        QRandomGenerator random(20240611);
        const QString alphabet = QStringLiteral("<>/!-&#;x'\"= apulibrdivscript\n");
        for (int round = 0; round < 500; ++round) {
            QString soup;
            const int length = random.bounded(200);
            for (int i = 0; i < length; ++i)
                soup.append(alphabet.at(random.bounded(alphabet.size())));
            const QString rich = htmlToRichText(soup);
            // Text has its "<" escaped to &lt;, so a literal "<script" could only be a tag that
            // was let through.
            QVERIFY2(!rich.contains(QLatin1String("<script")), qPrintable(rich));
            // Goes up by one at each start tag and down by one at each end tag. Below zero, an end
            // tag came without a start; above zero at the end, an element was left open.
            int depth = 0;
            static const QRegularExpression tag(QStringLiteral("<(/?)([a-z]+)[^>]*>"));
            for (const auto &match : tag.globalMatch(rich)) {
                // br has no end tag and would leave the count too high.
                if (match.captured(2) == u"br")
                    continue;
                depth += match.captured(1).isEmpty() ? 1 : -1;
                QVERIFY2(depth >= 0, qPrintable(rich));
            }
            QVERIFY2(depth == 0, qPrintable(rich));
        }
    }

    void deepNestingIsLinear()
    {
        QString html;
        // 40000 open elements without a single end tag. A conversion that searched all open
        // elements at each tag would take quadratic time, and one that called itself for each
        // level could run out of stack.
        for (int i = 0; i < 20000; ++i)
            html += QStringLiteral("<div><span>");
        html += QStringLiteral("deep");
        QCOMPARE(htmlToPlainText(html), QStringLiteral("deep"));
        QString rich;
        for (int i = 0; i < 20000; ++i)
            rich += QStringLiteral("<p>");
        // Each div becomes a paragraph and each span disappears, so 20000 <p> are expected, then
        // the text, then as many </p> made by replacing the tags in a copy.
        QCOMPARE(htmlToRichText(html), rich + QStringLiteral("deep") + QString(rich).replace(QStringLiteral("<p>"), QStringLiteral("</p>")));
    }
};

QTEST_GUILESS_MAIN(TestHtmlText)
#include "tst_htmltext.moc"
