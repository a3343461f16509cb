/*
 * Qt's process-wide message handler is a plain function, so the static handler finds its object
 * through one atomic pointer to the innermost capture. Each capture remembers the pointer and
 * handler it replaced, forming a stack, so captures must be destroyed in reverse order of
 * creation. Log calls append under the object's mutex, and the queries work on copies.
 */
#include "Support/LogCapture.h"

#include <QLoggingCategory>
#include <QMutexLocker>

#include <atomic>

namespace TestSupport {

namespace {
std::atomic<LogCapture *> activeCapture{nullptr};
QLoggingCategory::CategoryFilter filterBeforeCapture = nullptr;

void enableAppInfoLines(QLoggingCategory *category)
{
    // Qt runs a new filter over the registered categories before installFilter returns, so this
    // pointer can still be null here. The earlier filter goes first so that the info switch below
    // has the last word.
    if (filterBeforeCapture)
        filterBeforeCapture(category);
    if (qstrncmp(category->categoryName(), "io.qvb.", 7) == 0)
        category->setEnabled(QtInfoMsg, true);
}
} // namespace

LogCapture::LogCapture()
{
    // Set before the handler is installed, so the first message already finds its capture.
    m_previousCapture = activeCapture.exchange(this);
    m_previousHandler = qInstallMessageHandler(&LogCapture::handle);
    // The outermost capture switches the info lines on; nested ones find them on.
    if (!m_previousCapture)
        filterBeforeCapture = QLoggingCategory::installFilter(&enableAppInfoLines);
}

LogCapture::~LogCapture()
{
    if (!m_previousCapture)
        QLoggingCategory::installFilter(filterBeforeCapture);
    qInstallMessageHandler(m_previousHandler);
    activeCapture.store(m_previousCapture);
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogCapture *capture = activeCapture.load();
    if (!capture)
        return;
    {
        // The lock ends before forwarding, so the previous handler runs without the mutex held.
        QMutexLocker lock(&capture->m_mutex);
        capture->m_lines.append(
            {context.category ? QString::fromUtf8(context.category) : QStringLiteral("default"), type, message});
    }
    if (capture->m_forward && capture->m_previousHandler)
        capture->m_previousHandler(type, context, message);
}

QList<LogCapture::Line> LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    // The copy is made under the lock; the overloads filter it without locking again, as QMutex is
    // not recursive.
    return m_lines;
}

QList<LogCapture::Line> LogCapture::lines(const QString &category) const
{
    QList<Line> out;
    for (const Line &line : lines())
        if (line.category == category)
            out.append(line);
    return out;
}

QList<LogCapture::Line> LogCapture::lines(const QString &category, QtMsgType level) const
{
    QList<Line> out;
    for (const Line &line : lines(category))
        if (line.level == level)
            out.append(line);
    return out;
}

bool LogCapture::contains(const QString &text) const
{
    for (const Line &line : lines())
        if (line.message.contains(text))
            return true;
    return false;
}

bool LogCapture::contains(const QString &category, QtMsgType level, const QString &text) const
{
    for (const Line &line : lines(category, level))
        if (line.message.contains(text))
            return true;
    return false;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

} // namespace TestSupport
