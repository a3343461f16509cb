#include "Base/Records/StrictReader.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace ServerRecords::Strict {

namespace {

// Answers up to this size are parsed by the thread's own parser, which keeps its buffers (sized
// for the largest of them) for the next answer. Larger answers get a parser of their own, freed
// once they are parsed, so that no thread holds the memory of a large answer after it: the large
// listings are read one element at a time anyway (Listings.h), by these same small parsers.
constexpr size_t smallAnswerBytes = size_t(1) << 20;

// A parser with documents to parse into; each is in use by one Document at a time.
template <int Documents>
struct ThreadParser {
    dom::parser parser;
    std::array<dom::document, Documents> documents;
    std::uint32_t inUse = 0; // bit n for documents[n]

    explicit ThreadParser(size_t maxDepth)
    {
        // Should this fail, the first parse allocates again.
        [[maybe_unused]] const simdjson::error_code error = parser.allocate(64 * 1024, maxDepth);
    }

    // A document not in use, marked used; -1 when all are.
    int take()
    {
        const int free = std::countr_one(inUse);
        if (free >= Documents)
            return -1;
        inUse |= std::uint32_t(1) << free;
        return free;
    }
    void give(int document) { inUse &= ~(std::uint32_t(1) << document); }
};

size_t maxDepthOf(Document::Level level)
{
    return level == Document::Level::answer ? Reader::maxDepth : Reader::maxDepth - 2;
}

// Answers are parsed one at a time; the elements of a list a few at a time, while their answer's
// envelope is held by the other parser.
ThreadParser<1> &answerParser()
{
    thread_local ThreadParser<1> parser(maxDepthOf(Document::Level::answer));
    return parser;
}

ThreadParser<Document::elementSlots> &elementParser()
{
    thread_local ThreadParser<Document::elementSlots> parser(maxDepthOf(Document::Level::listElement));
    return parser;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the digits of a whole number (no sign, no leading zero) exceed what 64 bits hold:
// 18446744073709551615 for a positive number, 9223372036854775808 for a negative one.
bool exceeds64Bits(std::string_view digits, bool negative)
{
    const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
    if (digits.size() != limit.size())
        return digits.size() > limit.size();
    return digits > limit;
}

// The parser refuses whole numbers beyond 64 bits outright, as if the answer were not JSON. They
// are JSON, and a field that reads one must fail as out of range (or, for a floating field, read
// it as the nearest double), as the decoding rules say. This copy of the answer writes each such
// number in exponent form ("123...0" as "1.23...0e29"), which the parser reads as the floating
// value it is; none when the answer holds no such number.
std::optional<QByteArray> withLongIntegersAsFloating(const char *data, size_t size)
{
    QByteArray out;
    size_t copied = 0;
    bool inString = false;
    for (size_t i = 0; i < size;) {
        const char c = data[i];
        if (inString) {
            if (c == '\\') {
                i += 2;
            } else {
                inString = c != '"';
                ++i;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            ++i;
            continue;
        }
        const bool startsToken = i == 0 || std::strchr(",:[ \t\r\n", data[i - 1]) != nullptr;
        if (!startsToken || (c != '-' && !isDigit(c))) {
            ++i;
            continue;
        }
        const bool negative = c == '-';
        const size_t digitsStart = i + (negative ? 1 : 0);
        size_t end = digitsStart;
        while (end < size && isDigit(data[end]))
            ++end;
        std::string_view digits(data + digitsStart, end - digitsStart);
        const bool fraction = end < size && std::strchr(".eE", data[end]) != nullptr;
        if (!fraction && !digits.empty() && digits.front() != '0' && exceeds64Bits(digits, negative)) {
            // Just below -2^63 the nearest double is -2^63 itself, which an integer field would
            // take: those become the next double down, -2^63 - 2048.
            if (negative && digits.size() == 19 && digits <= std::string_view("9223372036854776832"))
                digits = "9223372036854777856";
            if (out.isEmpty())
                out.reserve(qsizetype(size) + qsizetype(simdjson::SIMDJSON_PADDING) + 64);
            out.append(data + copied, qsizetype(digitsStart - copied));
            out.append(digits.front());
            out.append('.');
            out.append(digits.data() + 1, qsizetype(digits.size() - 1));
            out.append('e');
            out.append(QByteArray::number(qulonglong(digits.size() - 1)));
            copied = end;
        }
        i = end > i ? end : i + 1;
    }
    if (out.isEmpty())
        return std::nullopt;
    out.append(data + copied, qsizetype(size - copied));
    out.reserve(out.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    return out;
}

} // namespace

bool hasPaddingRoom(QByteArray &bytes)
{
    // The room after the bytes themselves (capacity() would count room before them as well).
    return size_t(bytes.data_ptr().freeSpaceAtEnd()) >= simdjson::SIMDJSON_PADDING;
}

Document::Document(QByteArray json)
{
    simdjson::padded_string copy;
    const char *data = json.constData();
    const size_t size = size_t(json.size());
    if (!hasPaddingRoom(json)) {
        copy = simdjson::padded_string(data, size);
        data = copy.data();
    }
    parse(data, size, Level::answer, [&] {
        json = QByteArray();
        copy = simdjson::padded_string();
    });
}

Document::Document(const char *data, size_t size, Level level) { parse(data, size, level, [] {}); }

Document::~Document() { release(); }

template <typename DropBytes>
void Document::parse(const char *data, size_t size, Level level, DropBytes &&dropBytes)
{
    simdjson::error_code error = parseOnce(data, size, level);
    if (error == simdjson::NUMBER_ERROR) {
        if (std::optional<QByteArray> widened = withLongIntegersAsFloating(data, size)) {
            dropBytes();
            release();
            error = parseOnce(widened->constData(), size_t(widened->size()), level);
        }
    }
    if (error != simdjson::SUCCESS) {
        release();
        Reader().fail(error == simdjson::DEPTH_ERROR ? DecodingError::Kind::tooDeep : DecodingError::Kind::notJson);
    }
}

simdjson::error_code Document::parseOnce(const char *data, size_t size, Level level)
{
    if (size <= smallAnswerBytes) {
        const auto parseWith = [&](auto &shared, int slotBase) -> std::optional<simdjson::error_code> {
            const int document = shared.take();
            if (document < 0)
                return std::nullopt;
            m_slot = slotBase + document;
            return shared.parser.parse_into_document(shared.documents[size_t(document)], data, size, false).get(m_root);
        };
        if (const std::optional<simdjson::error_code> error
            = level == Level::answer ? parseWith(answerParser(), 0) : parseWith(elementParser(), 1))
            return *error;
    }
    m_own = std::make_unique<dom::document>();
    // Made for these bytes and gone after parsing: its index of their structure is not needed
    // to read the document.
    dom::parser parser;
    if (const simdjson::error_code error = parser.allocate(size, maxDepthOf(level)))
        return error;
    return parser.parse_into_document(*m_own, data, size, false).get(m_root);
}

void Document::release()
{
    m_own.reset();
    if (m_slot == 0)
        answerParser().give(0);
    else if (m_slot > 0)
        elementParser().give(m_slot - 1);
    m_slot = -1;
}

QString Reader::pathText() const
{
    QString text;
    for (size_t i = 0; i < m_pathDepth; ++i) {
        const Segment &segment = m_path[i];
        if (segment.key) {
            if (!text.isEmpty())
                text += QLatin1Char('.');
            text += QLatin1String(segment.key);
        } else {
            text += QLatin1Char('[') + QString::number(segment.index) + QLatin1Char(']');
        }
    }
    return text;
}

void Reader::fail(DecodingError::Kind kind) const { throw DecodingError(kind, pathText()); }

void Reader::failMissing(const char *key) const
{
    QString path = pathText();
    if (!path.isEmpty())
        path += QLatin1Char('.');
    throw DecodingError(DecodingError::Kind::missingKey, path + QLatin1String(key));
}

QString Reader::text(Value value) const
{
    expect(value, dom::element_type::STRING);
    const std::string_view text = value.get_string().value_unsafe();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

double Reader::floating(Value value) const
{
    switch (value.type()) {
    case dom::element_type::INT64:
        return double(value.get_int64().value_unsafe());
    case dom::element_type::UINT64:
        return double(value.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE:
        return value.get_double().value_unsafe();
    default:
        fail(DecodingError::Kind::wrongType);
    }
}

qint64 Reader::integer(Value value) const
{
    switch (value.type()) {
    case dom::element_type::INT64:
        return value.get_int64().value_unsafe();
    case dom::element_type::UINT64:
        fail(DecodingError::Kind::outOfRange);
    case dom::element_type::DOUBLE:
        break;
    default:
        fail(DecodingError::Kind::wrongType);
    }
    const double whole = value.get_double().value_unsafe();
    if (!std::isfinite(whole))
        fail(DecodingError::Kind::outOfRange);
    if (std::trunc(whole) != whole)
        fail(DecodingError::Kind::notWhole);
    // The doubles in [-2^63, 2^63) convert exactly.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        fail(DecodingError::Kind::outOfRange);
    return static_cast<qint64>(whole);
}

bool Reader::boolean(Value value) const
{
    expect(value, dom::element_type::BOOL);
    return value.get_bool().value_unsafe();
}

void read(Reader &reader, Value value, Checked<QStringList> &)
{
    if (reader.isNull(value))
        return;
    reader.array(value, [&](Value element) {
        if (reader.isNull(element))
            reader.fail(DecodingError::Kind::nullValue);
        reader.expect(element, dom::element_type::STRING);
    });
}

} // namespace ServerRecords::Strict
