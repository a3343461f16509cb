#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace App {

// Whether the desktop prefers a dark look. Read from the XDG desktop portal's
// "org.freedesktop.appearance" "color-scheme" setting (followed while the app runs), else from the
// lightness of the platform palette. HEARTHLARK_COLOR_SCHEME=light|dark overrides both (tests and
// screenshots).
class Appearance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    explicit Appearance(QObject *parent = nullptr);

    [[nodiscard]] bool dark() const { return m_dark; }

Q_SIGNALS:
    void darkChanged();

public Q_SLOTS:
    // The portal's SettingChanged signal.
    void onPortalSettingChanged(const QDBusMessage &message);

private:
    void setDark(bool dark);
    void applyColorScheme(const QVariant &value);

    bool m_dark = false;
    bool m_fixed = false;
};

} // namespace App
