#pragma once

#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>

namespace Platform {

// The app's standard user defaults: a small typed key-value store in the XDG config folder
// (INI). Reads behave like a phone platform's defaults: a missing integer reads 0, a missing
// Boolean false, a missing text or URL none. Keys are used exactly as given; a key holding "/"
// round-trips unchanged. Every write is on disk before the call returns. Safe from any thread.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The process-wide defaults. Main thread.
    static UserDefaults &standard();

    // A separate store at the given INI file (tests and tools).
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    [[nodiscard]] bool contains(const QString &key) const;
    [[nodiscard]] std::optional<QString> string(const QString &key) const;
    [[nodiscard]] std::optional<QUrl> url(const QString &key) const;
    [[nodiscard]] qint64 integer(const QString &key) const;
    [[nodiscard]] double doubleValue(const QString &key) const;
    [[nodiscard]] bool boolean(const QString &key) const;
    [[nodiscard]] QVariant value(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setUrl(const QString &key, const QUrl &value);
    void setInteger(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setBoolean(const QString &key, bool value);
    void remove(const QString &key);

    // Where the defaults live.
    [[nodiscard]] QString fileName() const;

Q_SIGNALS:
    // The "defaults changed" notification: emitted on the main thread after any write or removal
    // made by this process, whichever thread made it.
    void changed();

private:
    void write(const QString &key, const QVariant &value);
    void announceChange();

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace Platform
