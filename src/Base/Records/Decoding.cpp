#include "Base/Records/Decoding.h"

#include <utility>

namespace ServerRecords {

namespace {

QString kindText(DecodingError::Kind kind)
{
    switch (kind) {
    case DecodingError::Kind::notJson: return QStringLiteral("not a JSON document");
    case DecodingError::Kind::missingKey: return QStringLiteral("required key missing");
    case DecodingError::Kind::nullValue: return QStringLiteral("required value is null");
    case DecodingError::Kind::wrongType: return QStringLiteral("value of the wrong JSON type");
    case DecodingError::Kind::notWhole: return QStringLiteral("number is not whole");
    case DecodingError::Kind::outOfRange: return QStringLiteral("number out of range");
    case DecodingError::Kind::tooDeep: return QStringLiteral("nested too deeply");
    case DecodingError::Kind::notConvertible: return QStringLiteral("required for conversion but absent");
    }
    return {};
}

} // namespace

DecodingError::DecodingError(Kind kind, QString path)
    : m_kind(kind), m_path(std::move(path)), m_what(message().toUtf8())
{
}

QString DecodingError::message() const
{
    return m_path.isEmpty() ? kindText(m_kind) : m_path + QStringLiteral(": ") + kindText(m_kind);
}

const char *DecodingError::what() const noexcept { return m_what.constData(); }

DecodingError DecodingError::prefixed(const QString &prefix) const
{
    if (m_path.isEmpty() || m_path.startsWith(QLatin1Char('[')))
        return DecodingError(m_kind, prefix + m_path);
    return DecodingError(m_kind, prefix + QLatin1Char('.') + m_path);
}

} // namespace ServerRecords
