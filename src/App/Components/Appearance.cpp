/*
 * Keeps one dark flag in step with the desktop. The constructor settles it from the environment or
 * guesses it from the palette, then subscribes to the portal and asks for the current value. Both
 * the reply and later signals go through applyColorScheme(), which unwraps the value and leaves
 * the flag alone when it says nothing definite.
 */
#include "App/Components/Appearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace App {

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants.
QVariant unwrap(QVariant value)
{
    // Peels at most three layers: a uint 1 inside two variants takes two passes, and a value
    // without a wrapper passes through untouched.
    for (int i = 0; i < 3 && value.typeId() == qMetaTypeId<QDBusVariant>(); ++i)
        value = value.value<QDBusVariant>().variant();
    // A variant that is still marshalled arrives as a QDBusArgument and has to be extracted before
    // its content can be read.
    if (value.typeId() == qMetaTypeId<QDBusArgument>()) {
        QDBusVariant inner;
        value.value<QDBusArgument>() >> inner;
        value = inner.variant();
    }
    return value;
}
} // namespace

Appearance::Appearance(QObject *parent) : QObject(parent)
{
    const QByteArray forced = qgetenv("HEARTHLARK_COLOR_SCHEME").toLower();
    // Any other text, or an unset variable, falls through to the desktop's choice. A forced look
    // returns before the bus is touched.
    if (forced == "dark" || forced == "light") {
        m_dark = forced == "dark";
        m_fixed = true;
        return;
    }
    // Lightness runs from 0 to 255, so a window colour of #202020 (32) counts as dark. This guess
    // stands whenever the portal gives no usable answer.
    m_dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;

    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // A slot taking the message itself accepts the signal whatever the types inside it.
    bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QDBusMessage)));
    // The read follows the subscription, so a change made while the call is pending is not missed.
    auto message = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
    message << appearanceGroup << colorSchemeKey;
    // Asynchronous with a limit of 2000 ms, so a slow portal does not hold up construction.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        if (reply.isValid())
            applyColorScheme(reply.value());
    });
}

void Appearance::onPortalSettingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // The signal is shared by all portal settings, so the group and key are checked before the
    // value is used.
    if (arguments.size() == 3 && arguments.at(0).toString() == appearanceGroup
        && arguments.at(1).toString() == colorSchemeKey)
        applyColorScheme(arguments.at(2));
}

void Appearance::applyColorScheme(const QVariant &value)
{
    if (m_fixed)
        return;
    bool ok = false;
    // 0: no preference, 1: prefer dark, 2: prefer light.
    const uint scheme = unwrap(value).toUInt(&ok);
    if (!ok)
        return;
    if (scheme == 1)
        setDark(true);
    else if (scheme == 2)
        setDark(false);
}

void Appearance::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
}

} // namespace App
