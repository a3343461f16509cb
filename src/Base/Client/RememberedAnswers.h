#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <any>
#include <optional>
#include <utility>

// The last decoded answers of the client's list requests, each with the validator (ETag) the
// server gave it, so that a request made again can ask the server whether the answer changed
// (If-None-Match) and, when it did not (304 Not Modified), hand back what was decoded before
// instead of fetching and decoding it again. Keyed by the request's path and query, which never
// hold the token. Holds the few most recently used answers; the objects in them are shared with
// whoever shows them. Main thread, like the client.
class RememberedAnswers {
public:
    struct Answer {
        QByteArray validator;
        std::any decoded;
    };

    // How many answers are kept: the lists of a few libraries and tabs.
    static constexpr qsizetype capacity = 8;

    // The key of a request.
    [[nodiscard]] static QString keyOf(const QStringList &path,
                                       const std::optional<QList<std::pair<QString, QString>>> &query);

    // The answer remembered for `key`, now the most recently used; none when there is none.
    [[nodiscard]] std::optional<Answer> find(const QString &key);
    void remember(const QString &key, QByteArray validator, std::any decoded);
    void forget(const QString &key);
    // For another server or user: nothing remembered answers for them.
    void clear() { m_answers.clear(); }

private:
    QList<std::pair<QString, Answer>> m_answers; // the most recently used last
};
