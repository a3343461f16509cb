#pragma once

#include "Base/Model/ItemHandle.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace App {

// What rows, swipe actions, buttons and menus do with an item: play it, download it, remove its
// download, mark it finished or unfinished. The one way from QML to the playback, download and
// progress services. A failure the user must know about (a start of playback or a download that
// cannot be started or fails later on, a finished mark the server refuses) is announced through
// failed() with a short localized text naming the item and, where it is known, why
// (FailureTexts), which the app's message toast shows; so are the failures of the screens'
// refreshes, a token the server refuses (announce()) and what the player paused or stopped for
// (AudioPlayer::playbackFailedNotification). Main thread.
class ItemActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static ItemActions &shared();
    // QML's instance is the shared one.
    static ItemActions *create(QQmlEngine *, QJSEngine *);

    // Starts playback of an audiobook or an episode (also when it is the current item already);
    // anything else is ignored. A start that fails before the audio opens (no session from the
    // server, local tracks that cannot be read) is announced; audio that does not open is told in
    // the player itself.
    Q_INVOKABLE void play(const ItemHandle &item);
    // Downloads an audiobook or an episode; anything else is ignored.
    Q_INVOKABLE void download(const ItemHandle &item);
    // Removes the download of an audiobook or an episode; anything else is ignored.
    Q_INVOKABLE void removeDownload(const ItemHandle &item);
    // Marks an audiobook or an episode finished, or resets its progress. The local record changes
    // at once; when the server refuses, it keeps the mark for the next synchronisation.
    Q_INVOKABLE void setFinished(const ItemHandle &item, bool finished);

    // The same as tasks that end when the action has (tests and callers that wait).
    QCoro::Task<void> playTask(ItemHandle item);
    QCoro::Task<void> downloadTask(ItemHandle item);
    QCoro::Task<void> setFinishedTask(ItemHandle item, bool finished);

    // Shows a localized text for the user in the message toast (through failed()).
    static void announce(const QString &message);

Q_SIGNALS:
    // A localized text for the user, naming what failed.
    void failed(const QString &message);

private:
    ItemActions();
};

} // namespace App
