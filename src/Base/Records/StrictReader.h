#pragma once

#include "Base/Records/Decoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <simdjson.h>

#include <optional>
#include <string_view>
#include <vector>

// The one strict reader every record decoder is written against. It reads JSON values of an
// On Demand document, checks their JSON types by the decoding rules and throws DecodingError with
// the path of the offending field. No decoder checks a type by itself.
//
// Rules: text is a JSON string; an integer is a JSON number with a whole value that fits in 64
// bits (2 and 2.0 are accepted, 2.5 is not); a floating value is any JSON number; a Boolean is
// true or false. An optional field that is absent or null has no value; a required one must be
// present and not null. A nested record is an object and an array field an array; every element
// must decode.
//
// On Demand reads values once and in document order: a record iterates its object's fields once
// and dispatches by key; keys it does not ask for are skipped unread.

namespace ServerRecords::Strict {

namespace od = simdjson::ondemand;

class Reader {
public:
    // Deepest nesting of objects and arrays the decoders follow. Real answers stay below 12;
    // deeper input fails instead of recursing without bound.
    static constexpr int maxDepth = 64;

    [[noreturn]] void fail(DecodingError::Kind kind) const;
    [[noreturn]] void failMissing(const char *key) const;

    // Path of the value being read, for failures.
    void push(const char *key) { m_path.push_back({key, -1}); }
    void pushIndex(qsizetype index) { m_path.push_back({nullptr, index}); }
    void pop() { m_path.pop_back(); }
    [[nodiscard]] size_t pathDepth() const { return m_path.size(); }
    void truncatePath(size_t depth) { m_path.resize(depth); }

    [[nodiscard]] od::json_type type(od::value &value) const;
    [[nodiscard]] bool isNull(od::value &value) const { return type(value) == od::json_type::null; }

    [[nodiscard]] QString text(od::value &value) const;
    [[nodiscard]] double floating(od::value &value) const;
    [[nodiscard]] qint64 integer(od::value &value) const;
    [[nodiscard]] bool boolean(od::value &value) const;

    // Calls onField(key, value) for each field of an object, in document order. onField answers
    // whether it read the field; the value of a key it does not read is still checked to be
    // well-formed JSON (skipValue), so malformed input fails wherever it is.
    template <typename OnField>
    void object(od::value &value, OnField &&onField)
    {
        expect(value, od::json_type::object);
        od::object object;
        check(value.get_object().get(object));
        Depth depth(*this);
        for (auto result : object) {
            od::field field;
            check(std::move(result).get(field));
            std::string_view key;
            check(field.unescaped_key().get(key));
            od::value fieldValue = field.value();
            if (!onField(key, fieldValue))
                skipValue(fieldValue);
        }
    }

    // Calls onElement(value) for each element of an array, with the index on the path.
    template <typename OnElement>
    void array(od::value &value, OnElement &&onElement)
    {
        expect(value, od::json_type::array);
        od::array array;
        check(value.get_array().get(array));
        Depth depth(*this);
        qsizetype index = 0;
        for (auto result : array) {
            od::value element;
            check(std::move(result).get(element));
            pushIndex(index);
            onElement(element);
            pop();
            ++index;
        }
    }

    // Reads a value that no record asks for, only to check that it is well-formed JSON.
    void skipValue(od::value &value);

    // Fails with notJson on any error of the parser itself (malformed JSON).
    void check(simdjson::error_code error) const
    {
        if (error != simdjson::SUCCESS)
            fail(DecodingError::Kind::notJson);
    }

private:
    struct Segment {
        const char *key; // nullptr for an array index
        qsizetype index;
    };

    struct Depth {
        explicit Depth(Reader &reader) : m_reader(reader)
        {
            if (++m_reader.m_depth > maxDepth)
                m_reader.fail(DecodingError::Kind::tooDeep);
        }
        ~Depth() { --m_reader.m_depth; }
        Depth(const Depth &) = delete;
        Depth &operator=(const Depth &) = delete;
        Reader &m_reader;
    };

    void expect(od::value &value, od::json_type wanted) const;
    [[nodiscard]] QString pathText() const;

    std::vector<Segment> m_path;
    int m_depth = 0;
};

// Field readers by the type of the destination. A plain destination is a required value (null
// fails), a std::optional one is optional (null leaves it empty). Records add overloads of their
// own (`void read(Reader &, od::value &, Record &)`), found by argument-dependent lookup.
inline void read(Reader &reader, od::value &value, QString &out) { out = reader.text(value); }
inline void read(Reader &reader, od::value &value, double &out) { out = reader.floating(value); }
inline void read(Reader &reader, od::value &value, qint64 &out) { out = reader.integer(value); }
inline void read(Reader &reader, od::value &value, bool &out) { out = reader.boolean(value); }

inline void read(Reader &reader, od::value &value, QStringList &out)
{
    reader.array(value, [&](od::value &element) {
        if (reader.isNull(element))
            reader.fail(DecodingError::Kind::nullValue);
        out.append(reader.text(element));
    });
}

template <typename T>
void read(Reader &reader, od::value &value, QList<T> &out)
{
    reader.array(value, [&](od::value &element) {
        if (reader.isNull(element))
            reader.fail(DecodingError::Kind::nullValue);
        out.emplace_back();
        read(reader, element, out.back());
    });
}

template <OptionalField Out>
void read(Reader &reader, od::value &value, Out &out)
{
    if (reader.isNull(value)) {
        out.reset();
        return;
    }
    read(reader, value, out.emplace());
}

// One field of a record: when `key` is `name`, reads the value into `out` (with `name` on the
// path) and answers true. Use `required` for a required field; it records that the key was seen.
template <OptionalField Out, size_t N>
bool optional(Reader &reader, std::string_view key, od::value &value, const char (&name)[N], Out &out)
{
    if (key != std::string_view(name, N - 1))
        return false;
    reader.push(name);
    read(reader, value, out);
    reader.pop();
    return true;
}

template <typename T, size_t N>
bool required(Reader &reader, std::string_view key, od::value &value, const char (&name)[N], T &out,
              bool &seen)
{
    if (key != std::string_view(name, N - 1))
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

// Parses one whole answer and hands its root value to `decodeRoot`; fails when anything but
// whitespace follows the root value. `decodeRoot(Reader &, od::value &)`.
template <typename Result, typename DecodeRoot>
Result decodeDocument(const QByteArray &json, DecodeRoot &&decodeRoot);

// The parser of the calling thread, created on first use.
od::parser &threadParser();

// A document that is one scalar: wrongType (nullValue for null) when it is a valid JSON scalar,
// notJson otherwise (a plain-text answer such as "Not Found").
[[noreturn]] void failScalarDocument(const Reader &reader, od::document &document);

template <typename Result, typename DecodeRoot>
Result decodeDocument(const QByteArray &json, DecodeRoot &&decodeRoot)
{
    Reader reader;
    // simdjson reads up to SIMDJSON_PADDING bytes past the end: use the array's own spare
    // capacity when it has enough, else a padded copy.
    simdjson::padded_string copy;
    simdjson::padded_string_view input;
    const auto size = static_cast<size_t>(json.size());
    if (static_cast<size_t>(json.capacity()) >= size + simdjson::SIMDJSON_PADDING) {
        input = simdjson::padded_string_view(json.constData(), size,
                                             static_cast<size_t>(json.capacity()));
    } else {
        copy = simdjson::padded_string(json.constData(), size);
        input = copy;
    }
    od::document document;
    reader.check(threadParser().iterate(input).get(document));
    od::value root;
    const simdjson::error_code rootError = document.get_value().get(root);
    if (rootError == simdjson::SCALAR_DOCUMENT_AS_VALUE)
        failScalarDocument(reader, document);
    reader.check(rootError);
    Result result = decodeRoot(reader, root);
    // Past the root value only the end of the input may follow.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS)
        reader.fail(DecodingError::Kind::notJson);
    return result;
}

} // namespace ServerRecords::Strict
