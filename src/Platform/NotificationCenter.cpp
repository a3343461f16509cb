/*
 * Carries named notifications from the posting code to its observers through the one signal
 * posted. An observer is a connection to that signal with a filter in front of the callback, so a
 * notification reaches each connection and the filter decides whether the callback runs. The
 * posting side either emits at once or queues an event to the centre's thread.
 */
#include "Platform/NotificationCenter.h"

#include "Platform/MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace Platform {

NotificationCenter::NotificationCenter(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<Platform::Notification>();
}

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter *instance = onMainThread(new NotificationCenter);
    return *instance;
}

QMetaObject::Connection NotificationCenter::addObserver(const QString &name, std::optional<QString> object,
                                                        QObject *context, Observer observer)
{
    return connect(this, &NotificationCenter::posted, context,
                   [name, object = std::move(object), observer = std::move(observer)](const Notification &n) {
                       if (n.name != name)
                           return;
                       // With object "a", a notification for "a" passes, while one for "b" or
                       // without an object is dropped. Without an object here, the name alone
                       // decides.
                       if (object && n.object != object)
                           return;
                       observer(n);
                   });
}

void NotificationCenter::post(const QString &name, std::optional<QString> object, const QVariantMap &userInfo)
{
    Notification notification{name, std::move(object), userInfo};
    // The queued branch captures a copy, because the caller's arguments may be gone by the time
    // the event runs.
    if (QThread::currentThread() == thread())
        Q_EMIT posted(notification);
    else
        QMetaObject::invokeMethod(this, [this, notification] { Q_EMIT posted(notification); }, Qt::QueuedConnection);
}

void NotificationCenter::postDeferred(const QString &name, std::optional<QString> object, const QVariantMap &userInfo)
{
    Notification notification{name, std::move(object), userInfo};
    QMetaObject::invokeMethod(this, [this, notification] { Q_EMIT posted(notification); }, Qt::QueuedConnection);
}

} // namespace Platform
