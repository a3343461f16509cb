#include "Base/Records/StrictReader.h"

#include <cmath>

namespace ServerRecords::Strict {

od::parser &threadParser()
{
    thread_local od::parser parser;
    return parser;
}

void failScalarDocument(const Reader &reader, od::document &document)
{
    od::json_type type;
    reader.check(document.type().get(type));
    bool valid = false;
    switch (type) {
    case od::json_type::null: {
        bool isNull = false;
        valid = document.is_null().get(isNull) == simdjson::SUCCESS && isNull;
        if (valid)
            reader.fail(DecodingError::Kind::nullValue);
        break;
    }
    case od::json_type::string: {
        std::string_view text;
        valid = document.get_string().get(text) == simdjson::SUCCESS;
        break;
    }
    case od::json_type::number: {
        double number;
        valid = document.get_double().get(number) == simdjson::SUCCESS;
        break;
    }
    case od::json_type::boolean: {
        bool flag;
        valid = document.get_bool().get(flag) == simdjson::SUCCESS;
        break;
    }
    default:
        break;
    }
    reader.fail(valid ? DecodingError::Kind::wrongType : DecodingError::Kind::notJson);
}

QString Reader::pathText() const
{
    QString text;
    for (const Segment &segment : m_path) {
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

od::json_type Reader::type(od::value &value) const
{
    od::json_type type;
    check(value.type().get(type));
    return type;
}

void Reader::expect(od::value &value, od::json_type wanted) const
{
    if (type(value) != wanted)
        fail(DecodingError::Kind::wrongType);
}

QString Reader::text(od::value &value) const
{
    expect(value, od::json_type::string);
    std::string_view text;
    check(value.get_string().get(text));
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

double Reader::floating(od::value &value) const
{
    expect(value, od::json_type::number);
    double number;
    check(value.get_double().get(number));
    return number;
}

qint64 Reader::integer(od::value &value) const
{
    expect(value, od::json_type::number);
    od::number number;
    if (value.get_number().get(number) != simdjson::SUCCESS) {
        // A valid number too large for 64 bits, or no number at all.
        double whole;
        check(value.get_double().get(whole));
        fail(DecodingError::Kind::outOfRange);
    }
    switch (number.get_number_type()) {
    case od::number_type::signed_integer:
        return number.get_int64();
    case od::number_type::unsigned_integer:
        fail(DecodingError::Kind::outOfRange);
    case od::number_type::floating_point_number:
        break;
    }
    const double whole = number.get_double();
    if (!std::isfinite(whole))
        fail(DecodingError::Kind::outOfRange);
    if (std::trunc(whole) != whole)
        fail(DecodingError::Kind::notWhole);
    // The doubles in [-2^63, 2^63) convert exactly.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        fail(DecodingError::Kind::outOfRange);
    return static_cast<qint64>(whole);
}

void Reader::skipValue(od::value &value)
{
    switch (type(value)) {
    case od::json_type::object:
        // A field nobody reads is skipped, which checks its value.
        object(value, [](std::string_view, od::value &) { return false; });
        break;
    case od::json_type::array: {
        od::array array;
        check(value.get_array().get(array));
        Depth depth(*this);
        for (auto result : array) {
            od::value element;
            check(std::move(result).get(element));
            skipValue(element);
        }
        break;
    }
    case od::json_type::string: {
        std::string_view text;
        check(value.get_string().get(text));
        break;
    }
    case od::json_type::number: {
        double number;
        check(value.get_double().get(number));
        break;
    }
    case od::json_type::boolean: {
        bool flag;
        check(value.get_bool().get(flag));
        break;
    }
    case od::json_type::null: {
        bool isNull = false;
        check(value.is_null().get(isNull));
        if (!isNull)
            fail(DecodingError::Kind::notJson);
        break;
    }
    }
}

bool Reader::boolean(od::value &value) const
{
    expect(value, od::json_type::boolean);
    bool flag;
    check(value.get_bool().get(flag));
    return flag;
}

} // namespace ServerRecords::Strict
