#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QThread>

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

QString defaultFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QLatin1String("/.config/hearthlark");
    return folder + QLatin1String("/defaults.ini");
}

} // namespace

UserDefaults &UserDefaults::standard()
{
    static UserDefaults *instance = [] {
        auto *defaults = new UserDefaults(defaultFilePath());
        if (QCoreApplication::instance())
            defaults->moveToThread(QCoreApplication::instance()->thread());
        return defaults;
    }();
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
    const qint64 whole = v.toLongLong(&ok);
    if (ok)
        return whole;
    const double d = v.toDouble(&ok);
    return ok ? static_cast<qint64>(d) : 0;
}

double UserDefaults::doubleValue(const QString &key) const
{
    bool ok = false;
    const double d = value(key).toDouble(&ok);
    return ok ? d : 0.0;
}

bool UserDefaults::boolean(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return false;
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes"))
        return true;
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok && d != 0.0;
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
