#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Platform {
class UserDefaults;
}

namespace App {

// The app's own settings page (SettingsPage), opened from the account sheet's "account.settings":
// the choices that live in the standard user defaults and that nothing else in the app sets. The
// player and the screens follow the defaults when they change.
class AppSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Seconds; an unset or 0 value reads as 30, which is what the player uses then.
    Q_PROPERTY(int skipForwardsInterval READ skipForwardsInterval WRITE setSkipForwardsInterval NOTIFY changed)
    Q_PROPERTY(int skipBackwardsInterval READ skipBackwardsInterval WRITE setSkipBackwardsInterval NOTIFY changed)
    Q_PROPERTY(bool enableChapterTrack READ enableChapterTrack WRITE setEnableChapterTrack NOTIFY changed)
    Q_PROPERTY(bool deleteFinishedDownloads READ deleteFinishedDownloads WRITE setDeleteFinishedDownloads NOTIFY changed)
    Q_PROPERTY(bool disableDiscoverRow READ disableDiscoverRow WRITE setDisableDiscoverRow NOTIFY changed)
    Q_PROPERTY(bool showAuthorsRow READ showAuthorsRow WRITE setShowAuthorsRow NOTIFY changed)
    // The intervals offered, in seconds.
    Q_PROPERTY(QList<int> skipIntervalChoices READ skipIntervalChoices CONSTANT)

public:
    // On the standard defaults.
    explicit AppSettings(QObject *parent = nullptr);
    explicit AppSettings(Platform::UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] int skipForwardsInterval() const;
    void setSkipForwardsInterval(int seconds);
    [[nodiscard]] int skipBackwardsInterval() const;
    void setSkipBackwardsInterval(int seconds);
    [[nodiscard]] bool enableChapterTrack() const;
    void setEnableChapterTrack(bool on);
    [[nodiscard]] bool deleteFinishedDownloads() const;
    void setDeleteFinishedDownloads(bool on);
    [[nodiscard]] bool disableDiscoverRow() const;
    void setDisableDiscoverRow(bool on);
    [[nodiscard]] bool showAuthorsRow() const;
    void setShowAuthorsRow(bool on);
    [[nodiscard]] static QList<int> skipIntervalChoices();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] int interval(const char *key) const;
    void setInterval(const char *key, int seconds);
    [[nodiscard]] bool flag(const char *key) const;
    void setFlag(const char *key, bool on);

    Platform::UserDefaults &m_defaults;
};

} // namespace App
