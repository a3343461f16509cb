/*
 * Pins down when, where and to whom NotificationCenter delivers: at once for post(), from the
 * event loop for postDeferred(), and on the main thread for a post made elsewhere. All slots share
 * the one default center, so each observer is tied to a QObject local to its slot and ends with
 * it. That matters because the callbacks hold references to the slot's local variables, which a
 * later post must not reach.
 */
#include "Platform/NotificationCenter.h"

#include <QThread>
#include <QtTest>

using Platform::Notification;
using Platform::NotificationCenter;

namespace {
const QString updated = QStringLiteral("io.qvb..brindlewick.download.updated");
const QString playPause = QStringLiteral("io.qvb.hearthlark.playPause");
} // namespace

class TestNotificationCenter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void postDeliversBeforeItReturns()
    {
        auto &center = NotificationCenter::defaultCenter();
        QObject context;
        QList<Notification> seen;
        center.addObserver(playPause, std::nullopt, &context, [&](const Notification &n) { seen.append(n); });
        center.post(playPause, std::nullopt, {{QStringLiteral("offline"), true}});
        // No event loop runs between the post and this check, so a queued delivery would fail
        // here.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].name, playPause);
        QCOMPARE(seen[0].object, std::nullopt);
        QCOMPARE(seen[0].userInfo.value(QStringLiteral("offline")).toBool(), true);
    }

    void postDeferredDeliversFromTheEventLoop()
    {
        auto &center = NotificationCenter::defaultCenter();
        QObject context;
        int seen = 0;
        center.addObserver(playPause, std::nullopt, &context, [&](const Notification &) { ++seen; });
        center.postDeferred(playPause);
        // Still zero because control has not gone back to the event loop; the retrying check below
        // runs the loop until the count is 1.
        QCOMPARE(seen, 0);
        QTRY_COMPARE(seen, 1);
    }

    void observersFilterByNameAndObject()
    {
        auto &center = NotificationCenter::defaultCenter();
        QObject context;
        QStringList forItem;
        QStringList forAll;
        center.addObserver(updated, QStringLiteral("li_1"), &context,
                           [&](const Notification &n) { forItem.append(n.object.value_or(QStringLiteral("-"))); });
        // Observing without an object means any object, not just posts that have none. Of the four
        // posts below, this observer gets three, in order, with "-" for the post without an
        // object; the one above gets only li_1. The playPause post reaches neither, although its
        // object matches.
        center.addObserver(updated, std::nullopt, &context,
                           [&](const Notification &n) { forAll.append(n.object.value_or(QStringLiteral("-"))); });
        center.post(updated, QStringLiteral("li_1"));
        center.post(updated, QStringLiteral("li_2"));
        center.post(updated);
        center.post(playPause, QStringLiteral("li_1"));
        QCOMPARE(forItem, QStringList{QStringLiteral("li_1")});
        QCOMPARE(forAll, (QStringList{QStringLiteral("li_1"), QStringLiteral("li_2"), QStringLiteral("-")}));
    }

    void observersEndWithTheirContext()
    {
        auto &center = NotificationCenter::defaultCenter();
        int seen = 0;
        {
            QObject context;
            center.addObserver(playPause, std::nullopt, &context, [&](const Notification &) { ++seen; });
            // Posted while the observer is alive but due after its context is gone, so delivery
            // must not use observers remembered from the time of the post.
            center.postDeferred(playPause);
        }
        center.post(playPause);
        // Gives the deferred post its chance to arrive, so that a count of zero means dropped and
        // not merely pending.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(seen, 0);

        QObject context;
        auto connection = center.addObserver(playPause, std::nullopt, &context, [&](const Notification &) { ++seen; });
        // The other way to end an observer: its context lives on, and only the returned connection
        // is cut.
        QObject::disconnect(connection);
        center.post(playPause);
        QCOMPARE(seen, 0);
    }

    void aPostFromAnotherThreadRunsObserversOnTheMainThread()
    {
        auto &center = NotificationCenter::defaultCenter();
        QObject context;
        QThread *ranOn = nullptr;
        center.addObserver(updated, QStringLiteral("li_9"), &context,
                           [&](const Notification &) { ranOn = QThread::currentThread(); });
        std::unique_ptr<QThread> poster(QThread::create([&] { center.post(updated, QStringLiteral("li_9")); }));
        poster->start();
        // Waiting blocks the main thread without running its event loop, so a queued delivery can
        // happen only in the retrying check that follows.
        QVERIFY(poster->wait(5000));
        QTRY_VERIFY(ranOn != nullptr);
        QCOMPARE(ranOn, QCoreApplication::instance()->thread());
    }
};

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
