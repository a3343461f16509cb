#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace App {

// What the library menu and offline mode post: the library-changed notification with
// "libraryId" (switch the active library) or "offline" (leave for offline mode, or come back).
// Posted on the default notification centre with no object.
class LibrarySwitcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;

    Q_INVOKABLE static void selectLibrary(const QString &libraryId);
    Q_INVOKABLE static void enableOffline();
    Q_INVOKABLE static void disableOffline();
};

} // namespace App
