/*
 * Keeps key and answer pairs in one list ordered by use, searched from the front. A hit moves to
 * the end and a new answer is appended there, so the front gives way when room is needed.
 */
#include "Base/Client/RememberedAnswers.h"

QString RememberedAnswers::keyOf(const QStringList &path, const std::optional<QList<std::pair<QString, QString>>> &query)
{
    // Segments and items joined by characters that cannot stand in them unescaped, so that two
    // requests never share a key.
    QString key = path.join(QChar(0x1F));
    if (query) {
        for (const auto &[name, value] : *query)
            key += QChar(0x1E) + name + QChar(0x1D) + value;
    }
    return key;
}

std::optional<RememberedAnswers::Answer> RememberedAnswers::find(const QString &key)
{
    for (qsizetype i = 0; i < m_answers.size(); ++i) {
        if (m_answers.at(i).first == key) {
            m_answers.move(i, m_answers.size() - 1);
            return m_answers.constLast().second;
        }
    }
    return std::nullopt;
}

void RememberedAnswers::remember(const QString &key, QByteArray validator, std::any decoded)
{
    // Dropping the old entry first keeps each key unique and lets a full list replace one without
    // evicting another.
    forget(key);
    if (m_answers.size() >= capacity)
        m_answers.removeFirst();
    m_answers.append({key, Answer{std::move(validator), std::move(decoded)}});
}

void RememberedAnswers::forget(const QString &key)
{
    m_answers.removeIf([&](const std::pair<QString, Answer> &entry) { return entry.first == key; });
}
