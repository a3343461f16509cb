/*
 * Reads and writes the choices of the settings page straight in the user defaults and keeps no
 * copy of them. The properties are thin pairs over two sets of helpers, one for intervals and one
 * for flags, told apart by a string key. The setters emit nothing themselves: the defaults
 * object's change signal is passed on as the one signal all writable properties share.
 */
#include "App/Offline/AppSettings.h"

#include "Platform/UserDefaults.h"

namespace App {

namespace {
// Also one of the offered choices, so a setting never touched still matches an entry of the list.
constexpr int defaultSkipInterval = 30;
}

AppSettings::AppSettings(QObject *parent) : AppSettings(Platform::UserDefaults::standard(), parent) {}

AppSettings::AppSettings(Platform::UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    connect(&m_defaults, &Platform::UserDefaults::changed, this, &AppSettings::changed);
}

QList<int> AppSettings::skipIntervalChoices()
{
    return {5, 10, 15, 30, 45, 60, 75, 90};
}

int AppSettings::interval(const char *key) const
{
    const qint64 stored = m_defaults.integer(QString::fromLatin1(key));
    // Negative values fall back as well: a stored -5 reads as 30. A positive value outside the
    // offered steps, say 20, is returned as it is.
    return stored > 0 ? static_cast<int>(stored) : defaultSkipInterval;
}

void AppSettings::setInterval(const char *key, int seconds)
{
    // Only the offered steps are stored; anything else would reach the player as a skip.
    if (!skipIntervalChoices().contains(seconds) || seconds == interval(key))
        return;
    // The comparison above is with the value as read, so choosing 30 while nothing is stored
    // writes nothing.
    m_defaults.setInteger(QString::fromLatin1(key), seconds);
}

bool AppSettings::flag(const char *key) const
{
    return m_defaults.boolean(QString::fromLatin1(key));
}

void AppSettings::setFlag(const char *key, bool on)
{
    // An equal value is skipped only when the key is already present; setting false on an unset
    // flag is still written, which puts the choice on record.
    if (on == flag(key) && m_defaults.contains(QString::fromLatin1(key)))
        return;
    m_defaults.setBoolean(QString::fromLatin1(key), on);
}

// Getter and setter must name the same key, and a renamed key would leave the user's stored choice
// behind.
int AppSettings::skipForwardsInterval() const { return interval("skipForwardsInterval"); }
void AppSettings::setSkipForwardsInterval(int seconds) { setInterval("skipForwardsInterval", seconds); }
int AppSettings::skipBackwardsInterval() const { return interval("skipBackwardsInterval"); }
void AppSettings::setSkipBackwardsInterval(int seconds) { setInterval("skipBackwardsInterval", seconds); }
bool AppSettings::enableChapterTrack() const { return flag("enableChapterTrack"); }
void AppSettings::setEnableChapterTrack(bool on) { setFlag("enableChapterTrack", on); }
bool AppSettings::deleteFinishedDownloads() const { return flag("deleteFinishedDownloads"); }
void AppSettings::setDeleteFinishedDownloads(bool on) { setFlag("deleteFinishedDownloads", on); }
bool AppSettings::disableDiscoverRow() const { return flag("disableDiscoverRow"); }
void AppSettings::setDisableDiscoverRow(bool on) { setFlag("disableDiscoverRow", on); }
bool AppSettings::showAuthorsRow() const { return flag("showAuthorsRow"); }
void AppSettings::setShowAuthorsRow(bool on) { setFlag("showAuthorsRow", on); }

} // namespace App
