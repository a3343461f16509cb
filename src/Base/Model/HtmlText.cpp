#include "Base/Model/HtmlText.h"

#include <QHash>
#include <QSet>

namespace {

bool isHtmlWhitespace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'
        || c == 0x00A0;
}

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(char16_t c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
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

// Builds the normalised text: whitespace runs become one blank, none at either end.
class TextSink {
public:
    void append(char32_t c)
    {
        if (c < 0x10000 && isHtmlWhitespace(char16_t(c))) {
            separate();
            return;
        }
        if (m_pendingBlank && !m_text.isEmpty())
            m_text.append(u' ');
        m_pendingBlank = false;
        if (c >= 0x10000) {
            const char16_t pair[2] = {QChar::highSurrogate(c), QChar::lowSurrogate(c)};
            m_text.append(QStringView(pair, 2));
        } else {
            m_text.append(QChar(char16_t(c)));
        }
    }
    void separate() { m_pendingBlank = true; }
    QString take() { return std::move(m_text); }

private:
    QString m_text;
    bool m_pendingBlank = false;
};

class Converter {
public:
    explicit Converter(QStringView html) : m_in(html) {}

    QString run()
    {
        while (m_pos < m_in.size()) {
            const char16_t c = m_in[m_pos].unicode();
            if (c == u'<')
                readMarkup();
            else if (c == u'&')
                readReference();
            else {
                m_out.append(c);
                ++m_pos;
            }
        }
        return m_out.take();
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
        if (startsWithAt(next, u"!--")) {
            const qsizetype end = find(u"-->", next + 3);
            m_pos = end < 0 ? m_in.size() : end + 3;
            return;
        }
        if (next < m_in.size() && (m_in[next] == u'!' || m_in[next] == u'?')) {
            const qsizetype end = m_in.indexOf(u'>', next);
            m_pos = end < 0 ? m_in.size() : end + 1;
            return;
        }
        const bool closing = next < m_in.size() && m_in[next] == u'/';
        qsizetype nameStart = closing ? next + 1 : next;
        if (nameStart >= m_in.size() || !isAsciiLetter(m_in[nameStart].unicode())) {
            if (closing && nameStart < m_in.size()) {
                // "</ ...>" and "</>" are dropped like a bogus comment.
                const qsizetype end = m_in.indexOf(u'>', nameStart);
                m_pos = end < 0 ? m_in.size() : end + 1;
                return;
            }
            m_out.append(u'<'); // not a tag: plain text
            ++m_pos;
            return;
        }
        qsizetype nameEnd = nameStart;
        while (nameEnd < m_in.size()) {
            const char16_t ch = m_in[nameEnd].unicode();
            if (isHtmlWhitespace(ch) || ch == u'/' || ch == u'>')
                break;
            ++nameEnd;
        }
        const QString name = m_in.mid(nameStart, nameEnd - nameStart).toString().toLower();
        m_pos = skipToTagEnd(nameEnd);

        if (blockElements().contains(name))
            m_out.separate();
        if (!closing && (name == u"script" || name == u"style"))
            skipRawText(name);
    }

    // Past the '>' that closes a tag whose attributes start at `from`; quoted values may hold '>'.
    qsizetype skipToTagEnd(qsizetype from) const
    {
        char16_t quote = 0;
        for (qsizetype i = from; i < m_in.size(); ++i) {
            const char16_t ch = m_in[i].unicode();
            if (quote) {
                if (ch == quote)
                    quote = 0;
            } else if (ch == u'"' || ch == u'\'') {
                // A quote only opens a value right after '=' (possibly with blanks between).
                qsizetype back = i - 1;
                while (back >= from && isHtmlWhitespace(m_in[back].unicode()))
                    --back;
                if (back >= from && m_in[back] == u'=')
                    quote = ch;
            } else if (ch == u'>') {
                return i + 1;
            }
        }
        return m_in.size();
    }

    // Drops everything up to and including the end tag of a script or style element.
    void skipRawText(const QString &name)
    {
        const QString endTag = QStringLiteral("</") + name;
        qsizetype at = m_pos;
        while (true) {
            const qsizetype found = find(endTag, at);
            if (found < 0) {
                m_pos = m_in.size();
                return;
            }
            const qsizetype after = found + endTag.size();
            if (after >= m_in.size() || isHtmlWhitespace(m_in[after].unicode())
                || m_in[after] == u'>' || m_in[after] == u'/') {
                m_pos = skipToTagEnd(after);
                m_out.separate();
                return;
            }
            at = after;
        }
    }

    // m_pos is on '&'.
    void readReference()
    {
        const qsizetype start = m_pos + 1;
        if (start < m_in.size() && m_in[start] == u'#') {
            qsizetype i = start + 1;
            const bool hex = i < m_in.size() && (m_in[i] == u'x' || m_in[i] == u'X');
            if (hex)
                ++i;
            const qsizetype digitsStart = i;
            char32_t value = 0;
            bool overflow = false;
            while (i < m_in.size() && (hex ? isHexDigit(m_in[i].unicode()) : isAsciiDigit(m_in[i].unicode()))) {
                const int digit = digitValue(m_in[i].unicode());
                if (!overflow) {
                    value = value * (hex ? 16 : 10) + char32_t(digit);
                    if (value > 0x10FFFF)
                        overflow = true;
                }
                ++i;
            }
            if (i == digitsStart) { // "&#" without digits stays text
                m_out.append(u'&');
                ++m_pos;
                return;
            }
            if (i < m_in.size() && m_in[i] == u';')
                ++i;
            m_out.append(sanitisedCodePoint(overflow ? 0xFFFD : value));
            m_pos = i;
            return;
        }
        qsizetype i = start;
        while (i < m_in.size() && i - start < 32
               && (isAsciiLetter(m_in[i].unicode()) || isAsciiDigit(m_in[i].unicode())))
            ++i;
        if (i < m_in.size() && m_in[i] == u';' && i > start) {
            const auto entity = namedEntities().constFind(m_in.mid(start, i - start).toString());
            if (entity != namedEntities().constEnd()) {
                m_out.append(*entity);
                m_pos = i + 1;
                return;
            }
        }
        m_out.append(u'&');
        ++m_pos;
    }

    static char32_t sanitisedCodePoint(char32_t value)
    {
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return 0xFFFD;
        return value;
    }

    QStringView m_in;
    qsizetype m_pos = 0;
    TextSink m_out;
};

} // namespace

QString htmlToPlainText(QStringView html)
{
    return Converter(html).run();
}
