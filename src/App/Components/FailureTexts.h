#pragma once

#include "App/Components/ScreenController.h"
#include "Platform/BackgroundDownloadSession.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>

class QQmlEngine;
class QJSEngine;

namespace App {

// The words for why something failed, in one place for every view that tells the user: the
// sign-in form, the status views of the screens, offline mode and the message toast. Each text is
// a key of the string table; the functions answer the key or the text in the current language.
class FailureTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static FailureTexts *create(QQmlEngine *, QJSEngine *);

    // A status view's title and text for the kind of failure of its screen's load.
    [[nodiscard]] static QString statusTitleKey(ScreenController::ErrorKind kind);
    [[nodiscard]] static QString statusTextKey(ScreenController::ErrorKind kind);
    Q_INVOKABLE QString statusTitle(ScreenController::ErrorKind kind) const;
    Q_INVOKABLE QString statusText(ScreenController::ErrorKind kind) const;

    // One sentence on why an operation failed, for a message that names what failed (a toast):
    // by the kind, or as the operation threw it.
    [[nodiscard]] static QString causeKey(ScreenController::ErrorKind kind);
    [[nodiscard]] static QString causeText(ScreenController::ErrorKind kind);
    [[nodiscard]] static QString causeOf(const std::exception_ptr &failure);
    Q_INVOKABLE QString cause(ScreenController::ErrorKind kind) const { return causeText(kind); }

    // One sentence on why a download's transfer failed ("The disk is full.").
    [[nodiscard]] static QString downloadCause(Platform::DownloadError::Kind kind, int httpStatus = 0);

private:
    FailureTexts() = default;
};

} // namespace App
