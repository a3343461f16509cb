#include "Platform/UserDefaults.h"

#include "Platform/MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QThread>

#include <cmath>

namespace Platform {

namespace {

// QSettings reads "/" and "\" in a key as group separators; escape them (and the escape
// character itself) so that keys holding ids come back as they went in.
QString storedKey(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (QChar c : key) {
        if (c == u'%')
            out += QLatin1String("%25");
        else if (c == u'/')
            out += QLatin1String("%2F");
        else if (c == u'\\')
            out += QLatin1String("%5C");
        else
            out += c;
    }
    return out;
}

// The app's folder below the XDG config home. Named here rather than taken from the application
// name, so that the same file is used however early the defaults are first reached.
QString defaultFilePath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QLatin1String("/.config");
    return base + QLatin1String("/hearthlark/defaults.ini");
}

// Booleans are stored as "true"/"false"; the numeric reads see them as 1 and 0, like the
// platform's defaults do.
std::optional<double> numberOf(const QVariant &v)
{
    if (!v.isValid())
        return std::nullopt;
    const QString text = v.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return 1.0;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

UserDefaults &UserDefaults::standard()
{
    static UserDefaults *instance = onMainThread(new UserDefaults(defaultFilePath()));
    return *instance;
}

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::fileName() const { return m_settings->fileName(); }

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(storedKey(key));
}

QVariant UserDefaults::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->value(storedKey(key));
}

std::optional<QString> UserDefaults::string(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

std::optional<QUrl> UserDefaults::url(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    QUrl url(v.toString(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

qint64 UserDefaults::integer(const QString &key) const
{
    const QVariant v = value(key);
    bool ok = false;
    const qint64 whole = v.toString().trimmed().toLongLong(&ok);
    if (ok)
        return whole;
    const std::optional<double> d = numberOf(v);
    // Out of range reads as 0 rather than overflowing.
    if (!d || *d >= 9223372036854775808.0 || *d < -9223372036854775808.0)
        return 0;
    return static_cast<qint64>(*d);
}

double UserDefaults::doubleValue(const QString &key) const { return numberOf(value(key)).value_or(0.0); }

bool UserDefaults::boolean(const QString &key) const
{
    const std::optional<double> d = numberOf(value(key));
    return d && *d != 0.0;
}

void UserDefaults::setString(const QString &key, const QString &value) { write(key, value); }
void UserDefaults::setUrl(const QString &key, const QUrl &value) { write(key, value.toString(QUrl::FullyEncoded)); }
void UserDefaults::setInteger(const QString &key, qint64 value) { write(key, QString::number(value)); }
void UserDefaults::setDouble(const QString &key, double value) { write(key, QString::number(value, 'g', 17)); }
void UserDefaults::setBoolean(const QString &key, bool value) { write(key, value ? QStringLiteral("true") : QStringLiteral("false")); }

void UserDefaults::remove(const QString &key)
{
    {
        QMutexLocker lock(&m_mutex);
        m_settings->remove(storedKey(key));
        m_settings->sync();
    }
    announceChange();
}

void UserDefaults::write(const QString &key, const QVariant &value)
{
    {
        QMutexLocker lock(&m_mutex);
        m_settings->setValue(storedKey(key), value);
        m_settings->sync();
    }
    announceChange();
}

void UserDefaults::announceChange()
{
    if (QThread::currentThread() == thread())
        Q_EMIT changed();
    else
        QMetaObject::invokeMethod(this, &UserDefaults::changed, Qt::QueuedConnection);
}

} // namespace Platform
