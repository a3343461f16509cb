// The start-up benchmark's anchor for `hearthlark --play-media`: a bare Qt Core and D-Bus process
// that sends the same first request (ResolveMediaItems with a media name) and waits for the answer.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    auto message = QDBusMessage::createMethodCall(QStringLiteral("io.qvb.hearthlark"),
                                                  QStringLiteral("/io/qvb/hearthlark/PlayMedia"),
                                                  QStringLiteral("io.qvb.hearthlark.PlayMedia"),
                                                  QStringLiteral("ResolveMediaItems"));
    message.setAutoStartService(false);
    const QVariantMap search{{QStringLiteral("mediaName"), QString::fromLocal8Bit(argc > 1 ? argv[1] : "")}};
    message << QVariantMap{{QStringLiteral("mediaSearch"), search}};
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : 1;
}
