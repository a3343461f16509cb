#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace Platform {

// One posted notification: a name such as "io.qvb.hearthlark.playPause", an optional object id
// (for example the item a download belongs to) and a map of extra entries.
struct Notification {
    QString name;
    std::optional<QString> object;
    QVariantMap userInfo;
};

// The app's event bus. Observers always run on the main thread.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Observer = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    // Calls `observer` for every notification with this name (and, when given, this object id)
    // until `context` is destroyed or the returned connection is disconnected. `context` must
    // live on the main thread.
    QMetaObject::Connection addObserver(const QString &name, std::optional<QString> object,
                                        QObject *context, Observer observer);

    // Delivers at once when called on the main thread: every observer has run when post returns.
    // From another thread the delivery is queued to the main thread.
    void post(const QString &name, std::optional<QString> object = std::nullopt,
              const QVariantMap &userInfo = {});
    // Always queued: observers run from the main thread's event loop after the caller returns.
    void postDeferred(const QString &name, std::optional<QString> object = std::nullopt,
                      const QVariantMap &userInfo = {});

Q_SIGNALS:
    // Every notification, for observers that want them all (QML bindings, tests).
    void posted(const Platform::Notification &notification);

private:
    explicit NotificationCenter(QObject *parent = nullptr);
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::Notification)
