/*
 * Converts HTML either to normalised plain text or to a small, balanced subset of markup for Qt's
 * rich text. HtmlReader walks the input once from left to right and pushes what it finds into a
 * sink, a template parameter that has to offer text() and tag(). PlainTextSink and RichTextSink
 * share that reader and differ in how they turn the two calls into output. Each conversion
 * function builds a sink, runs a reader over it and then calls take(), which moves the result out,
 * so a sink serves a single conversion.
 */
#include "Base/Model/HtmlText.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

// U+00A0 counts as whitespace too, so a decoded "&nbsp;" collapses with the blanks around it in
// plain text. The reader uses the same test to find where tag names and unquoted values end. Other
// wide blanks, such as U+2002 from "&ensp;", are not in the set and stay in the text.
bool isHtmlWhitespace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'
        || c == 0x00A0;
}

void appendCodePoint(QString &out, char32_t c)
{
    // QString holds UTF-16, so a code point from 0x10000 up needs two units: 0x1F600 becomes
    // 0xD83D followed by 0xDE00. A pair that stands in the input itself arrives as two separate
    // calls below that limit and is joined again simply by being appended in order.
    if (c >= 0x10000) {
        const char16_t pair[2] = {QChar::highSurrogate(c), QChar::lowSurrogate(c)};
        out.append(QStringView(pair, 2));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(char16_t c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
// Requires a character that isHexDigit() accepts, because the last return takes whatever is left
// for A to F. 'b' gives 1 + 10 = 11.
int digitValue(char16_t c)
{
    if (isAsciiDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return c - u'A' + 10;
}

// Elements whose start and end separate the text around them.
const QSet<QString> &blockElements()
{
    // Entries must be lower case, since the reader lowers a tag's name before a sink looks it up.
    // The static is built on the first call, and C++ makes concurrent first calls wait for it.
    static const QSet<QString> names = {
        QStringLiteral("address"), QStringLiteral("article"), QStringLiteral("aside"),
        QStringLiteral("blockquote"), QStringLiteral("body"), QStringLiteral("br"),
        QStringLiteral("caption"), QStringLiteral("center"), QStringLiteral("dd"),
        QStringLiteral("details"), QStringLiteral("dialog"), QStringLiteral("div"),
        QStringLiteral("dl"), QStringLiteral("dt"), QStringLiteral("fieldset"),
        QStringLiteral("figcaption"), QStringLiteral("figure"), QStringLiteral("footer"),
        QStringLiteral("form"), QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"),
        QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("head"),
        QStringLiteral("header"), QStringLiteral("hr"), QStringLiteral("html"),
        QStringLiteral("legend"), QStringLiteral("li"), QStringLiteral("main"),
        QStringLiteral("nav"), QStringLiteral("ol"), QStringLiteral("p"), QStringLiteral("pre"),
        QStringLiteral("section"), QStringLiteral("summary"), QStringLiteral("table"),
        QStringLiteral("tbody"), QStringLiteral("td"), QStringLiteral("tfoot"),
        QStringLiteral("th"), QStringLiteral("thead"), QStringLiteral("title"),
        QStringLiteral("tr"), QStringLiteral("ul"),
    };
    return names;
}

const QHash<QString, char32_t> &namedEntities()
{
    // Keys are case-sensitive and looked up as written, which is what tells "auml" from "Auml";
    // "&AMP;" therefore stays as it is. The values skip sanitisedCodePoint(), so a new entry has
    // to be a valid code point already.
    static const QHash<QString, char32_t> entities = {
        {QStringLiteral("amp"), U'&'},       {QStringLiteral("lt"), U'<'},
        {QStringLiteral("gt"), U'>'},        {QStringLiteral("quot"), U'"'},
        {QStringLiteral("apos"), U'\''},     {QStringLiteral("nbsp"), 0x00A0},
        {QStringLiteral("shy"), 0x00AD},     {QStringLiteral("copy"), 0x00A9},
        {QStringLiteral("reg"), 0x00AE},     {QStringLiteral("trade"), 0x2122},
        {QStringLiteral("hellip"), 0x2026},  {QStringLiteral("mdash"), 0x2014},
        {QStringLiteral("ndash"), 0x2013},   {QStringLiteral("lsquo"), 0x2018},
        {QStringLiteral("rsquo"), 0x2019},   {QStringLiteral("sbquo"), 0x201A},
        {QStringLiteral("ldquo"), 0x201C},   {QStringLiteral("rdquo"), 0x201D},
        {QStringLiteral("bdquo"), 0x201E},   {QStringLiteral("laquo"), 0x00AB},
        {QStringLiteral("raquo"), 0x00BB},   {QStringLiteral("bull"), 0x2022},
        {QStringLiteral("middot"), 0x00B7},  {QStringLiteral("deg"), 0x00B0},
        {QStringLiteral("euro"), 0x20AC},    {QStringLiteral("pound"), 0x00A3},
        {QStringLiteral("yen"), 0x00A5},     {QStringLiteral("cent"), 0x00A2},
        {QStringLiteral("sect"), 0x00A7},    {QStringLiteral("para"), 0x00B6},
        {QStringLiteral("times"), 0x00D7},   {QStringLiteral("divide"), 0x00F7},
        {QStringLiteral("iexcl"), 0x00A1},   {QStringLiteral("iquest"), 0x00BF},
        {QStringLiteral("auml"), 0x00E4},    {QStringLiteral("ouml"), 0x00F6},
        {QStringLiteral("uuml"), 0x00FC},    {QStringLiteral("Auml"), 0x00C4},
        {QStringLiteral("Ouml"), 0x00D6},    {QStringLiteral("Uuml"), 0x00DC},
        {QStringLiteral("szlig"), 0x00DF},   {QStringLiteral("aacute"), 0x00E1},
        {QStringLiteral("agrave"), 0x00E0},  {QStringLiteral("acirc"), 0x00E2},
        {QStringLiteral("eacute"), 0x00E9},  {QStringLiteral("egrave"), 0x00E8},
        {QStringLiteral("ecirc"), 0x00EA},   {QStringLiteral("iacute"), 0x00ED},
        {QStringLiteral("oacute"), 0x00F3},  {QStringLiteral("uacute"), 0x00FA},
        {QStringLiteral("ccedil"), 0x00E7},  {QStringLiteral("ntilde"), 0x00F1},
        {QStringLiteral("Eacute"), 0x00C9},  {QStringLiteral("oslash"), 0x00F8},
        {QStringLiteral("aring"), 0x00E5},   {QStringLiteral("aelig"), 0x00E6},
        {QStringLiteral("ensp"), 0x2002},    {QStringLiteral("emsp"), 0x2003},
        {QStringLiteral("thinsp"), 0x2009},  {QStringLiteral("zwnj"), 0x200C},
        {QStringLiteral("zwj"), 0x200D},
    };
    return entities;
}

// One tag as the reader found it: its lower-case name and its attributes (names in lower case,
// values with their character references decoded), in the order written.
struct HtmlTag {
    QString name;
    bool closing = false;
    bool selfClosing = false; // written as <name ... />
    QList<std::pair<QString, QString>> attributes;

    // Expects the name in lower case. When an attribute is repeated the first one wins. A missing
    // attribute and one written without a value both give a null string, so the two cannot be told
    // apart here.
    [[nodiscard]] QString attribute(QStringView attributeName) const
    {
        for (const auto &[key, value] : attributes) {
            if (key == attributeName)
                return value;
        }
        return {};
    }
};

// The one HTML reader of the app: walks the input once and hands its sink the text (character
// references decoded, one code point at a time) and the tags. Comments, doctype, processing
// instructions and CDATA are dropped, and so is everything inside <script> and <style> (the sink
// still sees their start tag and end tag). Malformed markup never fails: whatever cannot be a tag
// is read to its end and dropped.
template <typename Sink>
class HtmlReader {
public:
    HtmlReader(QStringView html, Sink &sink) : m_in(html), m_sink(sink) {}

    void run()
    {
        // Each branch moves m_pos forward by at least one unit, which is what ends the loop. Plain
        // characters are handed over one UTF-16 unit at a time, references as whole code points.
        while (m_pos < m_in.size()) {
            const char16_t c = m_in[m_pos].unicode();
            if (c == u'<') {
                readMarkup();
            } else if (c == u'&') {
                char32_t value = 0;
                m_pos = readReference(m_in, m_pos, value);
                m_sink.text(value);
            } else {
                m_sink.text(c);
                ++m_pos;
            }
        }
    }

    // Decodes the character reference at `at` (on '&') into `value`; returns the position after
    // it. An '&' that starts no known reference gives '&' itself.
    static qsizetype readReference(QStringView in, qsizetype at, char32_t &value)
    {
        const qsizetype start = at + 1;
        if (start < in.size() && in[start] == u'#') {
            qsizetype i = start + 1;
            const bool hex = i < in.size() && (in[i] == u'x' || in[i] == u'X');
            if (hex)
                ++i;
            const qsizetype digitsStart = i;
            char32_t number = 0;
            bool overflow = false;
            while (i < in.size() && (hex ? isHexDigit(in[i].unicode()) : isAsciiDigit(in[i].unicode()))) {
                const int digit = digitValue(in[i].unicode());
                // Accumulation stops once the number passes 0x10FFFF, so a long run of digits
                // cannot wrap round to a valid value; the remaining digits are still consumed. The
                // largest value computed is 0x10FFFF * 16 + 15, which fits in 32 bits. For
                // "&#x41;" the steps are 4, then 4 * 16 + 1 = 65, the letter A.
                if (!overflow) {
                    number = number * (hex ? 16 : 10) + char32_t(digit);
                    if (number > 0x10FFFF)
                        overflow = true;
                }
                ++i;
            }
            if (i == digitsStart) { // "&#" without digits stays text
                value = u'&';
                return at + 1;
            }
            // The semicolon is optional after a number, so "&#65 " still gives A. Named references
            // below do need it.
            if (i < in.size() && in[i] == u';')
                ++i;
            value = sanitisedCodePoint(overflow ? 0xFFFD : number);
            return i;
        }
        qsizetype i = start;
        // The limit of 32 bounds the look-ahead for each '&', so text full of ampersands is still
        // read in linear time. The names in the table are far shorter.
        while (i < in.size() && i - start < 32 && (isAsciiLetter(in[i].unicode()) || isAsciiDigit(in[i].unicode())))
            ++i;
        if (i < in.size() && in[i] == u';' && i > start) {
            const auto entity = namedEntities().constFind(in.mid(start, i - start).toString());
            if (entity != namedEntities().constEnd()) {
                value = *entity;
                return i + 1;
            }
        }
        // Just the '&' is consumed, and the caller then reads the rest as ordinary text, so
        // "&foo;" comes out unchanged.
        value = u'&';
        return at + 1;
    }

private:
    bool startsWithAt(qsizetype at, QStringView what) const
    {
        return m_in.mid(at).startsWith(what, Qt::CaseInsensitive);
    }

    qsizetype find(QStringView what, qsizetype from) const
    {
        return m_in.indexOf(what, from, Qt::CaseInsensitive);
    }

    // m_pos is on '<'.
    void readMarkup()
    {
        const qsizetype next = m_pos + 1;
        // Comments have to be tested before the general "<!" case, because they may contain '>':
        // "<!-- a > b -->" would otherwise end in the middle. The search starts behind the opening
        // dashes, so these cannot double as the closing ones. An unclosed comment swallows the
        // rest of the input.
        if (startsWithAt(next, u"!--")) {
            const qsizetype end = find(u"-->", next + 3);
            m_pos = end < 0 ? m_in.size() : end + 3;
            return;
        }
        // Whatever else begins with "<!" or "<?" runs to the next '>', or to the end of the input
        // when there is none.
        if (next < m_in.size() && (m_in[next] == u'!' || m_in[next] == u'?')) {
            const qsizetype end = m_in.indexOf(u'>', next);
            m_pos = end < 0 ? m_in.size() : end + 1;
            return;
        }
        const bool closing = next < m_in.size() && m_in[next] == u'/';
        qsizetype nameStart = closing ? next + 1 : next;
        // A tag name must begin with an ASCII letter, which keeps the '<' of "a < b" or "1<2" as
        // text. A "</" at the very end of the input also falls through to the text case.
        if (nameStart >= m_in.size() || !isAsciiLetter(m_in[nameStart].unicode())) {
            if (closing && nameStart < m_in.size()) {
                // "</ ...>" and "</>" are dropped like a bogus comment.
                const qsizetype end = m_in.indexOf(u'>', nameStart);
                m_pos = end < 0 ? m_in.size() : end + 1;
                return;
            }
            m_sink.text(u'<'); // not a tag: plain text
            ++m_pos;
            return;
        }
        qsizetype nameEnd = nameStart;
        // The slash ends the name as well, so "<br/>" yields "br" and leaves the slash for
        // readAttributes() to skip.
        while (nameEnd < m_in.size()) {
            const char16_t ch = m_in[nameEnd].unicode();
            if (isHtmlWhitespace(ch) || ch == u'/' || ch == u'>')
                break;
            ++nameEnd;
        }
        HtmlTag tag;
        tag.name = m_in.mid(nameStart, nameEnd - nameStart).toString().toLower();
        tag.closing = closing;
        m_pos = readAttributes(nameEnd, tag.attributes);
        // m_pos now stands behind the tag, so the two units before it show how the tag ended. A
        // blank between '/' and '>' makes this false.
        tag.selfClosing = m_pos >= 2 && m_pos <= m_in.size() && m_in[m_pos - 1] == u'>' && m_in[m_pos - 2] == u'/';
        m_sink.tag(tag);
        // The sink has to get the start tag before skipRawText() reports the end tag. The skip
        // happens for a self-closing script or style tag as well.
        if (!closing && (tag.name == u"script" || tag.name == u"style"))
            skipRawText(tag.name);
    }

    // Reads the attributes that start at `from` up to the '>' that closes the tag and returns the
    // position after it (the input's end for a tag left open). A quote opens a value only right
    // after '=', so quoted values may hold '>'.
    qsizetype readAttributes(qsizetype from, QList<std::pair<QString, QString>> &attributes) const
    {
        qsizetype i = from;
        const auto atEnd = [&] { return i >= m_in.size(); };
        while (!atEnd()) {
            const char16_t ch = m_in[i].unicode();
            if (ch == u'>')
                return i + 1;
            if (isHtmlWhitespace(ch) || ch == u'/') {
                ++i;
                continue;
            }
            const qsizetype nameStart = i;
            // An '=' in first place belongs to the name, so "=x=1" is the attribute "=x" with the
            // value "1". The first character has already passed the tests above, so a name is
            // never empty.
            while (!atEnd() && !isHtmlWhitespace(m_in[i].unicode()) && m_in[i] != u'/' && m_in[i] != u'>'
                   && (m_in[i] != u'=' || i == nameStart))
                ++i;
            QString name = m_in.mid(nameStart, i - nameStart).toString().toLower();
            // Looks past blanks for the '=' without moving i, so that href = "x" counts as one
            // attribute. If no '=' follows, i still stands at the end of the name and the
            // attribute is stored with a null value.
            qsizetype look = i;
            while (look < m_in.size() && isHtmlWhitespace(m_in[look].unicode()))
                ++look;
            if (look >= m_in.size() || m_in[look] != u'=') {
                attributes.append({std::move(name), QString()});
                continue;
            }
            i = look + 1;
            while (!atEnd() && isHtmlWhitespace(m_in[i].unicode()))
                ++i;
            qsizetype valueStart = i;
            qsizetype valueEnd = i;
            if (!atEnd() && (m_in[i] == u'"' || m_in[i] == u'\'')) {
                const char16_t quote = m_in[i].unicode();
                valueStart = i + 1;
                const qsizetype close = m_in.indexOf(QChar(quote), valueStart);
                // With the closing quote missing, this attribute is dropped and the rest of the
                // input counts as part of the tag. The attributes read before it are kept, and
                // readMarkup() still reports the tag.
                if (close < 0)
                    return m_in.size();
                valueEnd = close;
                i = close + 1;
            } else {
                // A slash does not end an unquoted value, since paths and addresses contain
                // slashes.
                while (!atEnd() && !isHtmlWhitespace(m_in[i].unicode()) && m_in[i] != u'>')
                    ++i;
                valueEnd = i;
            }
            // References are decoded after the value has been cut out, so a "&quot;" inside it
            // cannot act as its closing quote.
            attributes.append({std::move(name), decodeReferences(m_in.mid(valueStart, valueEnd - valueStart))});
        }
        return m_in.size();
    }

    static QString decodeReferences(QStringView value)
    {
        QString out;
        // Decoding never lengthens the value, because a reference takes at least as many units as
        // its result, so this reservation is enough.
        out.reserve(value.size());
        qsizetype i = 0;
        while (i < value.size()) {
            if (value[i] != u'&') {
                out.append(value[i]);
                ++i;
                continue;
            }
            char32_t decoded = 0;
            i = readReference(value, i, decoded);
            appendCodePoint(out, decoded);
        }
        return out;
    }

    // Drops everything up to the end tag of a script or style element, which the sink sees.
    void skipRawText(const QString &name)
    {
        // find() ignores case, so the lower-case name also matches an end tag written in capitals.
        // If no end tag follows, the rest of the input is dropped and the sink is not told of an
        // end.
        const QString endTag = QStringLiteral("</") + name;
        qsizetype at = m_pos;
        while (true) {
            const qsizetype found = find(endTag, at);
            if (found < 0) {
                m_pos = m_in.size();
                return;
            }
            const qsizetype after = found + endTag.size();
            // The name has to end here: "</scripts>" does not close a script element, and the
            // search goes on behind it.
            if (after >= m_in.size() || isHtmlWhitespace(m_in[after].unicode()) || m_in[after] == u'>'
                || m_in[after] == u'/') {
                // An end tag may carry attributes. They are read just to find the '>' that ends
                // it, and the sink gets a tag without them.
                QList<std::pair<QString, QString>> ignored;
                m_pos = readAttributes(after, ignored);
                m_sink.tag(HtmlTag{name, true, false, {}});
                return;
            }
            at = after;
        }
    }

    static char32_t sanitisedCodePoint(char32_t value)
    {
        // Zero, surrogates and values beyond Unicode become U+FFFD. A surrogate passed through
        // would leave malformed UTF-16 in the result, so "&#xD83D;&#xDE00;" gives two replacement
        // characters and not one joined pair.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return 0xFFFD;
        return value;
    }

    // A view and a reference, neither owned: the caller's text and the sink must outlive the
    // reader.
    QStringView m_in;
    Sink &m_sink;
    // Index of the next unread unit. Setting it to the size of the input is how the methods drop
    // the rest.
    qsizetype m_pos = 0;
};

// Builds the normalised plain text: whitespace runs become one blank, none at either end; block
// elements separate the text around them.
class PlainTextSink {
public:
    void text(char32_t c)
    {
        // Whitespace is just remembered and written before the next visible character, so none is
        // left at the end, and the isEmpty() test below removes it at the start. " a <p> b "
        // becomes "a b". The range check comes before the cast, since U+10020 cut to 16 bits would
        // pass for a blank.
        if (c < 0x10000 && isHtmlWhitespace(char16_t(c))) {
            m_pendingBlank = true;
            return;
        }
        if (m_pendingBlank && !m_text.isEmpty())
            m_text.append(u' ');
        m_pendingBlank = false;
        appendCodePoint(m_text, c);
    }
    void tag(const HtmlTag &tag)
    {
        // Start and end tags both separate. Script and style are added because their content
        // disappears, and the words on either side would otherwise run together. Inline elements
        // do not separate: "a<i>b</i>" gives "ab".
        if (blockElements().contains(tag.name) || tag.name == u"script" || tag.name == u"style")
            m_pendingBlank = true;
    }
    QString take() { return std::move(m_text); }

private:
    QString m_text;
    bool m_pendingBlank = false;
};

// Builds markup that Qt's rich text shows: the structure and links of the description and
// nothing that could load or run anything. See htmlToRichText().
class RichTextSink {
public:
    // The colours go into style attributes without escaping, so they must be checked before they
    // get here; an empty one means no such style. The list behind links may be null, is not owned
    // and is only appended to, so entries already in it stay.
    RichTextSink(QString linkColor, int markedLink, QString markedBackground, QStringList *links)
        : m_linkColor(std::move(linkColor)), m_markedLink(markedLink), m_markedBackground(std::move(markedBackground)),
          m_links(links)
    {
    }

    void text(char32_t c)
    {
        if (m_skipDepth > 0)
            return;
        // Escaping happens after the reader has decoded the references, so "&lt;b&gt;" is written
        // as "&lt;b&gt;" again and cannot turn into a tag.
        switch (c) {
        case U'&': m_out.append(QLatin1String("&amp;")); break;
        case U'<': m_out.append(QLatin1String("&lt;")); break;
        case U'>': m_out.append(QLatin1String("&gt;")); break;
        case U'"': m_out.append(QLatin1String("&quot;")); break;
        default: appendCodePoint(m_out, c);
        }
    }

    void tag(const HtmlTag &tag)
    {
        // Tested before the m_skipDepth check, because hidden elements nested in hidden ones have
        // to be counted: an svg with a title inside goes 1, 2, 1, 0, and text returns after the
        // outer end tag.
        if (hiddenElements().contains(tag.name)) {
            // No end tag is expected for "<svg/>", so counting it would hide everything that
            // follows.
            if (tag.selfClosing)
                return;
            // The lower bound absorbs stray end tags. At -1 the next hidden element would just
            // bring the count back to 0 and its content would show. A self-closing script also
            // relies on it: its start returned above, yet the reader still reports an end.
            m_skipDepth = std::max(0, m_skipDepth + (tag.closing ? -1 : 1));
            return;
        }
        if (m_skipDepth > 0)
            return;
        // A line break has no content, so it never goes on m_open, and an end tag for it is
        // dropped.
        if (tag.name == u"br") {
            if (!tag.closing)
                m_out.append(QLatin1String("<br>"));
            return;
        }
        const QString name = keptName(tag.name);
        if (name.isEmpty())
            return;
        // The renamed element is what gets closed, so an "</h2>" closes the innermost open "p".
        if (tag.closing) {
            close(name);
            return;
        }
        QString start = QLatin1Char('<') + name;
        if (name == u"a") {
            close(name); // links do not nest
            const QString href = tag.attribute(u"href").trimmed();
            if (!isWebLink(QUrl(href, QUrl::StrictMode))) {
                // A link anywhere else (a script, a file, a relative path) is shown as its text.
                m_open.append(QString());
                return;
            }
            start += QLatin1String(" href=\"") + escapedAttribute(href) + QLatin1Char('"');
            QString style;
            if (!m_linkColor.isEmpty())
                style += QLatin1String("color:") + m_linkColor;
            // m_linkCount has not been raised yet, so it is this link's own index, counted from 0.
            // Links shown as text are not counted, which keeps the index in step with the entries
            // appended to m_links. With m_markedLink at -1 nothing matches.
            if (m_linkCount == m_markedLink && !m_markedBackground.isEmpty())
                style += (style.isEmpty() ? QString() : QStringLiteral(";")) + QLatin1String("background-color:") + m_markedBackground;
            if (!style.isEmpty())
                start += QLatin1String(" style=\"") + style + QLatin1Char('"');
            ++m_linkCount;
            if (m_links)
                m_links->append(href);
        }
        m_out.append(start + QLatin1Char('>'));
        m_open.append(name);
    }

    QString take()
    {
        // Closes what the input left open, innermost first, so each start tag written has its end
        // tag.
        while (!m_open.isEmpty())
            closeLast();
        return std::move(m_out);
    }

private:
    // The elements kept, by the name written out; headings and other blocks become paragraphs,
    // and every font change is dropped (the view draws one font).
    static QString keptName(const QString &name)
    {
        static const QSet<QString> kept = {
            QStringLiteral("p"),  QStringLiteral("ul"), QStringLiteral("ol"),         QStringLiteral("li"),
            QStringLiteral("a"),  QStringLiteral("u"),  QStringLiteral("s"),          QStringLiteral("blockquote"),
            QStringLiteral("dl"), QStringLiteral("dt"), QStringLiteral("dd"),
        };
        static const QHash<QString, QString> renamed = {
            {QStringLiteral("ins"), QStringLiteral("u")},      {QStringLiteral("del"), QStringLiteral("s")},
            {QStringLiteral("strike"), QStringLiteral("s")},   {QStringLiteral("h1"), QStringLiteral("p")},
            {QStringLiteral("h2"), QStringLiteral("p")},       {QStringLiteral("h3"), QStringLiteral("p")},
            {QStringLiteral("h4"), QStringLiteral("p")},       {QStringLiteral("h5"), QStringLiteral("p")},
            {QStringLiteral("h6"), QStringLiteral("p")},       {QStringLiteral("div"), QStringLiteral("p")},
            {QStringLiteral("section"), QStringLiteral("p")},  {QStringLiteral("article"), QStringLiteral("p")},
            {QStringLiteral("header"), QStringLiteral("p")},   {QStringLiteral("footer"), QStringLiteral("p")},
            {QStringLiteral("figure"), QStringLiteral("p")},   {QStringLiteral("figcaption"), QStringLiteral("p")},
            {QStringLiteral("pre"), QStringLiteral("p")},      {QStringLiteral("address"), QStringLiteral("p")},
        };
        if (kept.contains(name))
            return name;
        // A name in neither table gives an empty string, and tag() then drops the element but lets
        // its text through: "h2" becomes "p", "b" becomes nothing. Tag names in the output thus
        // come from these two tables or are "br".
        return renamed.value(name);
    }

    // Elements whose content is no text of the description.
    static const QSet<QString> &hiddenElements()
    {
        // This goes further than the plain text, which loses the content of script and style
        // alone; a title, for instance, is text there and hidden here.
        static const QSet<QString> names = {
            QStringLiteral("script"), QStringLiteral("style"),    QStringLiteral("head"),
            QStringLiteral("title"),  QStringLiteral("template"), QStringLiteral("noscript"),
            QStringLiteral("iframe"), QStringLiteral("object"),   QStringLiteral("svg"),
            QStringLiteral("math"),   QStringLiteral("select"),   QStringLiteral("textarea"),
        };
        return names;
    }

    static QString escapedAttribute(const QString &value)
    {
        // The reader decoded the value, so it has to be escaped again: an '&' between query
        // parameters is written as "&amp;". toHtmlEscaped() leaves the single quote alone, hence
        // the extra step.
        QString out = value.toHtmlEscaped();
        out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
        return out;
    }

    // Closes the innermost open element of that name and those opened inside it; a closing tag
    // with nothing to close is dropped.
    void close(const QString &name)
    {
        // A link may be on the list under an empty name, which lastIndexOf("a") would miss. With
        // "p", "" and "u" open, "</a>" finds index 1, writes the end of "u", removes the empty
        // entry silently and leaves "p" open.
        const qsizetype at = name == u"a" ? lastLink() : m_open.lastIndexOf(name);
        if (at < 0)
            return;
        while (m_open.size() > at)
            closeLast();
    }

    qsizetype lastLink() const
    {
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            if (m_open[i].isEmpty() || m_open[i] == u"a")
                return i;
        }
        return -1;
    }

    void closeLast()
    {
        // m_open must not be empty here; both callers check that first.
        const QString name = m_open.takeLast();
        if (!name.isEmpty())
            m_out.append(QLatin1String("</") + name + QLatin1Char('>'));
    }

    QString m_linkColor;
    int m_markedLink = -1;
    QString m_markedBackground;
    QStringList *m_links = nullptr;
    // Links written so far, which is also the index the next one will get.
    int m_linkCount = 0;
    QString m_out;
    // The elements written out and still open; an empty name stands for a link shown as text.
    QStringList m_open;
    // How many hidden elements are open. Above 0, text and other tags are dropped.
    int m_skipDepth = 0;
};

} // namespace

bool isWebLink(const QUrl &url)
{
    // QUrl stores the scheme in lower case, so capitals in the input still match. The host test
    // refuses addresses such as "http:page", which parse but name no server.
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

QString htmlToPlainText(QStringView html)
{
    PlainTextSink sink;
    HtmlReader<PlainTextSink>(html, sink).run();
    return sink.take();
}

QString htmlToRichText(QStringView html, const RichTextOptions &options, QStringList *links)
{
    // Only colours of our own reach a style attribute.
    static const QRegularExpression hexColor(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    // A colour that does not match becomes an empty string, which the sink treats as not set:
    // "#12ab9F" passes, "#123" and "red" do not.
    const auto checked = [](const QString &color) { return hexColor.match(color).hasMatch() ? color : QString(); };
    RichTextSink sink(checked(options.linkColor), options.markedLink, checked(options.markedLinkBackground), links);
    HtmlReader<RichTextSink>(html, sink).run();
    return sink.take();
}
