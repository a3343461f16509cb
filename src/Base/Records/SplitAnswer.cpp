#include "Base/Records/SplitAnswer.h"

#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace ServerRecords::Strict {

namespace {

// The nesting level of the root object's values: a list cut out opens at this level, and its
// elements are separated by the commas at this level.
constexpr long long listLevel = 2;

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The bytes of interest in a block of 64 bytes of the answer; bit i stands for byte i.
struct BlockMasks {
    std::uint64_t quote;
    std::uint64_t backslash;
    std::uint64_t open;  // '{' or '['
    std::uint64_t close; // '}' or ']'
    std::uint64_t comma;
};

// Bit i of the result: whether an odd number of bits 0..i of `x` are set.
[[gnu::always_inline]] inline std::uint64_t prefixXor(std::uint64_t x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

[[gnu::always_inline]] inline BlockMasks portableMasks(const char *block)
{
    BlockMasks m{};
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t(1) << i;
        switch (block[i]) {
        case '"': m.quote |= bit; break;
        case '\\': m.backslash |= bit; break;
        case '{': case '[': m.open |= bit; break;
        case '}': case ']': m.close |= bit; break;
        case ',': m.comma |= bit; break;
        default: break;
        }
    }
    return m;
}

} // namespace

// Finds the lists of the answer's root object block by block, reading strings and escapes as the
// parser does (so that a quote, bracket or comma inside a string is never taken for structure),
// and writes the envelope with a marker for each list.
class SplitAnswer::Cutter {
public:
    Cutter(const char *data, size_t size, SplitAnswer &out) : m_data(data), m_size(size), m_out(out) {}

    // Takes the block of 64 bytes at `at`; the last one reaches into the padding, which is
    // readable but no part of the answer. False when the answer cannot be cut.
    [[gnu::always_inline]] bool block(BlockMasks m, size_t at)
    {
        if (m_size - at < 64) {
            const std::uint64_t inside = (std::uint64_t(1) << (m_size - at)) - 1;
            m.quote &= inside;
            m.backslash &= inside;
            m.open &= inside;
            m.close &= inside;
            m.comma &= inside;
        }
        const std::uint64_t quotes = m.quote & ~escaped(m.backslash);
        // Set from an opening quote up to (not including) its closing one.
        const std::uint64_t inString = prefixXor(quotes) ^ m_inString;
        m_inString = std::uint64_t(std::int64_t(inString) >> 63);
        const std::uint64_t open = m.open & ~inString;
        const std::uint64_t close = m.close & ~inString;
        const int closes = std::popcount(close);
        // Most blocks lie wholly inside an element: only the level changes.
        if (m_level - closes > listLevel) {
            m_level += std::popcount(open) - closes;
            return true;
        }
        return structure(open, close, m.comma & ~inString, at);
    }

    // After the last block: the envelope, with room for the parser. None when the answer cannot
    // be cut.
    std::optional<QByteArray> finish()
    {
        if (m_inList || m_out.m_lists.empty())
            return std::nullopt;
        m_envelope.append(m_data + m_copied, qsizetype(m_size - m_copied));
        m_envelope.reserve(m_envelope.size() + qsizetype(simdjson::SIMDJSON_PADDING));
        return std::move(m_envelope);
    }

private:
    // The bits of the characters a backslash escapes (the parser's reading: a backslash escapes
    // the byte after it, unless it is itself escaped).
    [[gnu::always_inline]] std::uint64_t escaped(std::uint64_t backslash)
    {
        if (!backslash) {
            const std::uint64_t first = m_escapedNext;
            m_escapedNext = 0;
            return first;
        }
        backslash &= ~m_escapedNext;
        const std::uint64_t followsEscape = backslash << 1 | m_escapedNext;
        // Runs of backslashes starting on an even bit escape the odd bits after them, and the
        // other way round; adding a run's first bit to the run carries past its end.
        constexpr std::uint64_t evenBits = 0x5555555555555555ULL;
        const std::uint64_t oddRunStarts = backslash & ~evenBits & ~followsEscape;
        std::uint64_t evenRunEnds;
        m_escapedNext = __builtin_add_overflow(oddRunStarts, backslash, &evenRunEnds) ? 1 : 0;
        return (evenBits ^ (evenRunEnds << 1)) & followsEscape;
    }

    // The brackets and commas outside strings of a block that comes up to a list's level, in order.
    bool structure(std::uint64_t open, std::uint64_t close, std::uint64_t comma, size_t at)
    {
        for (std::uint64_t all = open | close | comma; all; all &= all - 1) {
            const int i = std::countr_zero(all);
            const std::uint64_t bit = std::uint64_t(1) << i;
            const size_t position = at + size_t(i);
            if (open & bit) {
                if (++m_level == listLevel && m_data[position] == '[')
                    beginList(position);
            } else if (close & bit) {
                if (m_level-- == listLevel && m_inList && !endList(position))
                    return false;
            } else if (m_level == listLevel && m_inList) {
                endElement(position);
            }
        }
        return true;
    }

    void beginList(size_t open)
    {
        m_inList = true;
        m_elementBegin = open + 1;
        m_list = List{qsizetype(m_out.m_pieces.size()), 0, 0};
        m_envelope.append(m_data + m_copied, qsizetype(m_elementBegin - m_copied));
        m_envelope.append(QByteArray::number(qulonglong(m_out.m_lists.size())));
        m_copied = m_elementBegin;
    }

    void endElement(size_t end)
    {
        m_out.m_pieces.push_back(Piece{std::uint32_t(m_elementBegin), std::uint32_t(end)});
        ++m_list.count;
        m_elementBegin = end + 1;
    }

    bool endList(size_t close)
    {
        if (m_data[close] != ']')
            return false;
        // "[ ]" has no element; "[ , ]" has two empty ones, which fail to parse.
        bool empty = m_list.count == 0;
        for (size_t i = m_elementBegin; empty && i < close; ++i)
            empty = isWhitespace(m_data[i]);
        if (!empty)
            endElement(close);
        m_out.m_lists.push_back(m_list);
        m_copied = close;
        m_inList = false;
        return true;
    }

    const char *const m_data;
    const size_t m_size;
    SplitAnswer &m_out;
    std::uint64_t m_escapedNext = 0; // 1 when the next block's first byte is escaped
    std::uint64_t m_inString = 0;    // all ones when the next block starts inside a string
    long long m_level = 0;           // of the brackets outside strings so far
    bool m_inList = false;
    List m_list;
    size_t m_elementBegin = 0;
    QByteArray m_envelope;
    size_t m_copied = 0; // the bytes before this are in m_envelope
};

namespace {

using Cutter = SplitAnswer::Cutter;

bool cutPortable(Cutter &cutter, const char *data, size_t size)
{
    for (size_t at = 0; at < size; at += 64) {
        if (!cutter.block(portableMasks(data + at), at))
            return false;
    }
    return true;
}

#if defined(__SSE2__)
bool cutSse2(Cutter &cutter, const char *data, size_t size)
{
    const auto mask = [](__m128i bytes, char c) {
        return std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)))));
    };
    for (size_t at = 0; at < size; at += 64) {
        BlockMasks m{};
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at + 16 * size_t(part)));
            // '{' and '[' differ in bit 5 alone, as do '}' and ']'.
            const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
            const int shift = 16 * part;
            m.quote |= mask(bytes, '"') << shift;
            m.backslash |= mask(bytes, '\\') << shift;
            m.open |= mask(folded, '{') << shift;
            m.close |= mask(folded, '}') << shift;
            m.comma |= mask(bytes, ',') << shift;
        }
        if (!cutter.block(m, at))
            return false;
    }
    return true;
}
#endif

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t avx2Mask(__m256i low, __m256i high, char c)
{
    const __m256i wanted = _mm256_set1_epi8(c);
    return std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted))))
        | std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)))) << 32;
}

[[gnu::target("avx2,popcnt")]] bool cutAvx2(Cutter &cutter, const char *data, size_t size)
{
    for (size_t at = 0; at < size; at += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + at));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + at + 32));
        const __m256i bit5 = _mm256_set1_epi8(0x20);
        const __m256i foldedLow = _mm256_or_si256(low, bit5);
        const __m256i foldedHigh = _mm256_or_si256(high, bit5);
        const BlockMasks m{avx2Mask(low, high, '"'), avx2Mask(low, high, '\\'), avx2Mask(foldedLow, foldedHigh, '{'),
                           avx2Mask(foldedLow, foldedHigh, '}'), avx2Mask(low, high, ',')};
        if (!cutter.block(m, at))
            return false;
    }
    return true;
}
#endif

bool cutWith(SplitAnswer::Scanner scanner, Cutter &cutter, const char *data, size_t size)
{
    switch (scanner) {
#if defined(__x86_64__) || defined(__i386__)
    case SplitAnswer::Scanner::avx2:
        return cutAvx2(cutter, data, size);
#endif
#if defined(__SSE2__)
    case SplitAnswer::Scanner::sse2:
        return cutSse2(cutter, data, size);
#endif
    default:
        return cutPortable(cutter, data, size);
    }
}

} // namespace

QList<SplitAnswer::Scanner> SplitAnswer::scanners()
{
    QList<Scanner> found{Scanner::portable};
#if defined(__SSE2__)
    found.append(Scanner::sse2);
#endif
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
        found.append(Scanner::avx2);
#endif
    return found;
}

std::optional<SplitAnswer> SplitAnswer::cut(const QByteArray &json, std::optional<Scanner> scanner)
{
    static const Scanner fastest = scanners().constLast();
    const char *data = json.constData();
    const size_t size = size_t(json.size());
    // The offsets of the elements are 32 bits wide, as the parser's are.
    if (size > simdjson::SIMDJSON_MAXSIZE_BYTES)
        return std::nullopt;
    size_t first = 0;
    while (first < size && isWhitespace(data[first]))
        ++first;
    if (first == size || data[first] != '{')
        return std::nullopt;

    SplitAnswer answer;
    answer.m_bytes = data;
    Cutter cutter(data, size, answer);
    std::optional<QByteArray> envelope;
    if (!cutWith(scanner.value_or(fastest), cutter, data, size) || !(envelope = cutter.finish()))
        return std::nullopt;
    try {
        answer.m_envelope = std::make_unique<Document>(std::move(*envelope));
    } catch (const DecodingError &) {
        throw Malformed{};
    }
    // Every list cut out stands as its marker among the values of the root object, in order.
    size_t markers = 0;
    const dom::object root = answer.m_envelope->root().get_object().value_unsafe();
    for (const dom::key_value_pair field : root) {
        if (field.value.is_array() && answer.listOf(field.value) != markers++)
            throw Malformed{};
    }
    if (markers != answer.m_lists.size())
        throw Malformed{};
    return answer;
}

SplitAnswer::SplitAnswer(SplitAnswer &&) noexcept = default;
SplitAnswer::~SplitAnswer() = default;

Value SplitAnswer::root() const { return m_envelope->root(); }

size_t SplitAnswer::listOf(Value marker) const
{
    const dom::array array = marker.get_array().value_unsafe();
    uint64_t index = 0;
    if (array.size() != 1 || (*array.begin()).get_uint64().get(index) || index >= m_lists.size())
        throw Malformed{};
    return size_t(index);
}

QList<std::pair<qsizetype, qsizetype>> SplitAnswer::elementRanges() const
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    for (const Piece piece : m_pieces)
        ranges.append({qsizetype(piece.begin), qsizetype(piece.end)});
    return ranges;
}

qsizetype SplitAnswer::size(Value marker) const { return m_lists[listOf(marker)].count; }

void SplitAnswer::parse(Piece piece, std::optional<Document> &element) const
{
    try {
        element.emplace(m_bytes + piece.begin, size_t(piece.end - piece.begin), Document::Level::listElement);
    } catch (const DecodingError &) {
        throw Malformed{};
    }
}

void SplitAnswer::checkUnread()
{
    for (List &list : m_lists) {
        for (; list.parsed < list.count; ++list.parsed) {
            std::optional<Document> element;
            parse(m_pieces[size_t(list.first + list.parsed)], element);
        }
    }
}

} // namespace ServerRecords::Strict
