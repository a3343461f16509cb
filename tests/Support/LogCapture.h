#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtMessageHandler>

namespace TestSupport {

// Records every log line (category, level, message) while it lives, from any thread, and puts the
// previous message handler back when it is destroyed. The app's own categories ("io.qvb.*") log
// their info lines meanwhile, which the app keeps quiet by default. Lines are still passed on to the previous
// handler, so a failing test shows them. Captures nest: the innermost one records.
class LogCapture {
public:
    struct Line {
        QString category;
        QtMsgType level;
        QString message;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] QList<Line> lines() const;
    // Lines of one category (and, when given, one level).
    [[nodiscard]] QList<Line> lines(const QString &category) const;
    [[nodiscard]] QList<Line> lines(const QString &category, QtMsgType level) const;
    // Whether some line's message holds the text.
    [[nodiscard]] bool contains(const QString &text) const;
    // Whether some line of the category and level holds the text.
    [[nodiscard]] bool contains(const QString &category, QtMsgType level, const QString &text) const;
    void clear();

    // Silences the passing on to the previous handler (for tests that log on purpose a lot).
    void setForwarding(bool forward) { m_forward = forward; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    mutable QMutex m_mutex;
    QList<Line> m_lines;
    QtMessageHandler m_previousHandler = nullptr;
    LogCapture *m_previousCapture = nullptr;
    bool m_forward = true;
};

} // namespace TestSupport
