#pragma once

#include "Platform/NotificationCenter.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace App {

// The root of the window (ContentView): shows exactly one step at a time. The steps move forward
// through the step views' callbacks (signedIn, importFinished) and sideways through the
// library-changed notification's "offline" entry, whatever the step.
class RootFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    // The step's name ("login", "sessionImport", "library", "offline"), for QML, where enum keys
    // must start with a capital letter.
    Q_PROPERTY(QString stepName READ stepName NOTIFY stepChanged)

public:
    enum class Step { login, sessionImport, library, offline };
    Q_ENUM(Step)

    // Starts at sessionImport when the shared API client holds a token, else at login.
    explicit RootFlow(QObject *parent = nullptr);
    // Starts at the given step (tests).
    explicit RootFlow(Step initial, QObject *parent = nullptr);

    [[nodiscard]] Step step() const { return m_step; }
    [[nodiscard]] QString stepName() const;

    // The login step's callback: the token is stored.
    Q_INVOKABLE void signedIn();
    // The session import's callback: true moves on to the library, false to offline mode.
    Q_INVOKABLE void importFinished(bool success);

    // The step a start begins with: only the presence of a token counts, it is not tried here.
    [[nodiscard]] static Step initialStep(bool hasToken);

Q_SIGNALS:
    void stepChanged();

private:
    void setStep(Step step);
    void onLibraryChanged(const Platform::Notification &notification);

    Step m_step = Step::login;
};

} // namespace App
