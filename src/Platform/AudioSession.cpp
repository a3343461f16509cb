/*
 * Keeps the requested audio category, mode and activation as plain values and publishes
 * interruptions through the default notification centre. Nothing here touches an audio device; the
 * setters record their arguments unless failures are simulated.
 */
#include "Platform/AudioSession.h"

#include "Platform/MainThread.h"
#include "Platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace Platform {

const QString AudioSession::interruptionNotification = QStringLiteral("AudioSessionInterruption");
const QString AudioSession::interruptionTypeKey = QStringLiteral("AudioSessionInterruptionType");
const QString AudioSession::interruptionOptionKey = QStringLiteral("AudioSessionInterruptionOptions");

AudioSession &AudioSession::shared()
{
    static AudioSession *instance = onMainThread(new AudioSession);
    return *instance;
}

AudioSession::AudioSession(QObject *parent) : QObject(parent) {}

bool AudioSession::setCategory(Category category, Mode mode)
{
    // A refused call leaves the former category and mode in place.
    if (m_failing)
        return false;
    m_category = category;
    m_mode = mode;
    return true;
}

bool AudioSession::setActive(bool active)
{
    if (m_failing)
        return false;
    m_active = active;
    return true;
}

void AudioSession::postInterruption(InterruptionType type, std::optional<quint64> options)
{
    // The type is present in each notification, as a quint64 rather than the enum; the options
    // entry is missing when none were given, so receivers must allow for that.
    QVariantMap userInfo{{interruptionTypeKey, QVariant::fromValue(quint64(type))}};
    if (options)
        userInfo.insert(interruptionOptionKey, QVariant::fromValue(*options));
    NotificationCenter::defaultCenter().post(interruptionNotification, std::nullopt, userInfo);
}

} // namespace Platform
