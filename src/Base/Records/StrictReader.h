#pragma once

#include "Base/Records/Decoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

// The one strict reader every record decoder is written against. It reads the values of a parsed
// JSON document (simdjson's DOM, built by the best kernel of the processor at run time), checks
// their JSON types by the decoding rules and throws DecodingError with the path of the offending
// field. No decoder checks a type by itself.
//
// Rules: text is a JSON string; an integer is a JSON number with a whole value that fits in 64
// bits (2 and 2.0 are accepted, 2.5 is not); a floating value is any JSON number; a Boolean is
// true or false. An optional field that is absent or null has no value; a required one must be
// present and not null. A nested record is an object and an array field an array; every element
// must decode.
//
// The whole answer is parsed (and so checked to be well-formed JSON, nested no deeper than
// maxDepth) before any record reads it. A record then visits its object's fields once, in
// document order, and dispatches by key; keys it does not ask for are passed over.

namespace ServerRecords::Strict {

namespace dom = simdjson::dom;
using Value = dom::element;

// A short code of a key: its length and three of its bytes. The codes of the keys one record
// reads differ, so a record compares a key's text only with the one name that has its code.
[[nodiscard, gnu::always_inline]] constexpr std::uint32_t keyCode(std::string_view key) noexcept
{
    if (key.empty())
        return 0;
    return std::uint32_t(key.size()) << 24 | std::uint32_t(std::uint8_t(key.front())) << 16
        | std::uint32_t(std::uint8_t(key[key.size() / 2])) << 8 | std::uint32_t(std::uint8_t(key.back()));
}

// Whether the L bytes at `a` and `b` are equal, compared a word at a time.
template <size_t L>
[[nodiscard, gnu::always_inline]] inline bool equalBytes(const char *a, const char *b)
{
    if constexpr (L >= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        return x == y && equalBytes<L - 8>(a + 8, b + 8);
    } else if constexpr (L >= 4) {
        std::uint32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return x == y && equalBytes<L - 4>(a + 4, b + 4);
    } else if constexpr (L >= 1) {
        return *a == *b && equalBytes<L - 1>(a + 1, b + 1);
    } else {
        return true;
    }
}

// A key of the object being read.
struct Key {
    std::string_view text;
    std::uint32_t code;

    // Whether this is the key `name`. Its code has the key's length in it.
    template <size_t N>
    [[nodiscard, gnu::always_inline]] bool is(const char (&name)[N]) const
    {
        return code == keyCode(std::string_view(name, N - 1)) && equalBytes<N - 1>(text.data(), name);
    }
};

class Reader {
public:
    // Deepest nesting of objects and arrays an answer may have. Real answers stay below 12;
    // deeper input fails instead of being followed.
    static constexpr int maxDepth = 64;

    [[noreturn]] void fail(DecodingError::Kind kind) const;
    [[noreturn]] void failMissing(const char *key) const;

    // Path of the value being read, for failures. A value lies at most maxDepth containers deep,
    // so its path has at most twice as many segments (a key and an index for each).
    void push(const char *key) { m_path[m_pathDepth++] = {key, -1}; }
    void pushIndex(qsizetype index) { m_path[m_pathDepth++] = {nullptr, index}; }
    void pop() { --m_pathDepth; }
    [[nodiscard]] size_t pathDepth() const { return m_pathDepth; }
    void truncatePath(size_t depth) { m_pathDepth = depth; }
    // "results[2].media", the path of the value being read.
    [[nodiscard]] QString pathText() const;

    [[nodiscard]] static bool isNull(Value value) { return value.type() == dom::element_type::NULL_VALUE; }

    [[nodiscard]] QString text(Value value) const;
    [[nodiscard]] double floating(Value value) const;
    [[nodiscard]] qint64 integer(Value value) const;
    [[nodiscard]] bool boolean(Value value) const;

    // Calls onField(key, value) for each field of an object, in document order. onField answers
    // whether it read the field (unread fields need no more checking: the document is well-formed).
    template <typename OnField>
    void object(Value value, OnField &&onField) const
    {
        expect(value, dom::element_type::OBJECT);
        const dom::object object = value.get_object().value_unsafe();
        for (const dom::key_value_pair field : object)
            onField(Key{field.key, keyCode(field.key)}, field.value);
    }

    // Calls onElement(value) for each element of an array, with the index on the path.
    template <typename OnElement>
    void array(Value value, OnElement &&onElement)
    {
        expect(value, dom::element_type::ARRAY);
        const dom::array array = value.get_array().value_unsafe();
        qsizetype index = 0;
        for (const Value element : array) {
            pushIndex(index);
            onElement(element);
            pop();
            ++index;
        }
    }

    void expect(Value value, dom::element_type wanted) const
    {
        if (value.type() != wanted)
            fail(DecodingError::Kind::wrongType);
    }

private:
    struct Segment {
        const char *key; // nullptr for an array index
        qsizetype index;
    };

    std::array<Segment, 2 * maxDepth + 2> m_path;
    size_t m_pathDepth = 0;
};

// Whether the parser may read the bytes where they stand: SIMDJSON_PADDING readable bytes follow them.
[[nodiscard]] bool hasPaddingRoom(QByteArray &bytes);

// A parsed answer. Answers up to 1 MiB are parsed by the calling thread's parser (one document
// of a thread at a time), elements of a list by another one (elementSlots at a time); larger ones,
// and any beyond those, get a parser of their own that is freed right after parsing, and the
// document is freed with this object. The bytes are parsed where they stand when they have
// SIMDJSON_PADDING bytes of room after them (see readPadded), else from a padded copy; the bytes
// and the copy are released once parsed, when this was their last holder.
class Document {
public:
    // What is parsed: a whole answer, or one element of a list of the answer's root object (see
    // SplitAnswer), which lies two levels deep in the answer and so may nest two levels less.
    enum class Level { answer, listElement };
    // How many elements a thread holds parsed at once in its parser's documents; more get parsers
    // of their own.
    static constexpr int elementSlots = 16;

    // Throws DecodingError: notJson for anything but one well-formed JSON value, tooDeep past
    // Reader::maxDepth.
    explicit Document(QByteArray json);
    // The `size` bytes at `data`, which have SIMDJSON_PADDING readable bytes after them and stay
    // unchanged while this parses them. Throws as above.
    Document(const char *data, size_t size, Level level);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    [[nodiscard]] Value root() const { return m_root; }

private:
    // Parses the bytes, which have padding room. When the parser refuses a whole number beyond 64
    // bits, parses a copy with such numbers widened, after `dropBytes()` released what held the
    // bytes. Throws as the constructors.
    template <typename DropBytes>
    void parse(const char *data, size_t size, Level level, DropBytes &&dropBytes);
    [[nodiscard]] simdjson::error_code parseOnce(const char *data, size_t size, Level level);
    void release();

    std::unique_ptr<dom::document> m_own;
    int m_slot = -1; // of the thread's parser this uses: 0 for answers, 1 + n for the nth element
    Value m_root;
};

// Field readers by the type of the destination. A plain destination is a required value (null
// fails), a std::optional one is optional (null leaves it empty). Records add overloads of their
// own (`void read(Reader &, Value, Record &)`), found by argument-dependent lookup.
inline void read(Reader &reader, Value value, QString &out) { out = reader.text(value); }
inline void read(Reader &reader, Value value, double &out) { out = reader.floating(value); }
inline void read(Reader &reader, Value value, qint64 &out) { out = reader.integer(value); }
inline void read(Reader &reader, Value value, bool &out) { out = reader.boolean(value); }

// A field that is decoded by its type but kept by no record (Checked<QString>, ...). Null is no
// value, as for an optional field (`required` refuses null before reading).
template <typename T>
void read(Reader &reader, Value value, Checked<T> &)
{
    if (reader.isNull(value))
        return;
    T discarded{};
    read(reader, value, discarded);
}
inline void read(Reader &reader, Value value, Checked<QString> &)
{
    if (!reader.isNull(value))
        reader.expect(value, dom::element_type::STRING);
}
void read(Reader &reader, Value value, Checked<QStringList> &);

inline void read(Reader &reader, Value value, QStringList &out)
{
    if (value.is_array())
        out.reserve(qsizetype(value.get_array().value_unsafe().size()));
    reader.array(value, [&](Value element) {
        if (reader.isNull(element))
            reader.fail(DecodingError::Kind::nullValue);
        out.append(reader.text(element));
    });
}

template <typename T>
void read(Reader &reader, Value value, QList<T> &out)
{
    if (value.is_array())
        out.reserve(qsizetype(value.get_array().value_unsafe().size()));
    reader.array(value, [&](Value element) {
        if (reader.isNull(element))
            reader.fail(DecodingError::Kind::nullValue);
        out.emplace_back();
        read(reader, element, out.back());
    });
}

template <OptionalField Out>
void read(Reader &reader, Value value, Out &out)
{
    if (reader.isNull(value)) {
        out.reset();
        return;
    }
    read(reader, value, out.emplace());
}

// A destination that takes null as no value: an optional field, a checked-only one, or a list
// converted as it is read.
template <typename T>
concept NullableField = OptionalField<T> || IsChecked<T>::value || requires { typename T::IsConvertedList; };

// One field of a record: when `key` is `name`, reads the value into `out` (with `name` on the
// path) and answers true. Use `required` for a required field; it records that the key was seen.
template <NullableField Out, size_t N>
[[gnu::always_inline]] inline bool optional(Reader &reader, Key key, Value value, const char (&name)[N], Out &out)
{
    if (!key.is(name))
        return false;
    reader.push(name);
    read(reader, value, out);
    reader.pop();
    return true;
}

template <typename T, size_t N>
[[gnu::always_inline]] inline bool required(Reader &reader, Key key, Value value, const char (&name)[N], T &out, bool &seen)
{
    if (!key.is(name))
        return false;
    reader.push(name);
    if (reader.isNull(value))
        reader.fail(DecodingError::Kind::nullValue);
    read(reader, value, out);
    reader.pop();
    seen = true;
    return true;
}

// After a record's fields: fails with missingKey when a required key was not seen.
inline void present(const Reader &reader, const char *name, bool seen)
{
    if (!seen)
        reader.failMissing(name);
}

// Decodes one whole answer: parses it and hands its root value to
// `decodeRoot(Reader &, Value)`.
template <typename Result, typename DecodeRoot>
Result decodeDocument(QByteArray json, DecodeRoot &&decodeRoot)
{
    const Document document(std::move(json));
    Reader reader;
    return decodeRoot(reader, document.root());
}

} // namespace ServerRecords::Strict
