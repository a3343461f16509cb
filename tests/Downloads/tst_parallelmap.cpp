/*
 * Runs Collection::parallelMap over small lists with a coroutine transform that does nothing but
 * sleep, so the delays decide the order in which elements end. One data-driven test checks the
 * results, the peak number of elements running together and the exact order of events for several
 * limits; the other checks what happens when one element throws. The transforms write to a Probe
 * on the test's stack by reference, so the map has to be waited for to its end before the test
 * function returns.
 */
#include "Downloads/SequenceAsync.h"
#include "Support/TestSupport.h"

#include <QTimer>
#include <QtTest>

#include <QCoro/QCoroTimer>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The timer is a local of the coroutine frame, so it lives through the suspension. It needs a
// running event loop to fire, and control returns to the loop while it waits.
QCoro::Task<void> sleepFor(std::chrono::milliseconds delay)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

// Records when each element starts and ends, and how many run at once.
struct Probe {
    // Holds "s" plus the element at its start and "e" plus the element at its end.
    QStringList events;
    int running = 0;
    int mostAtOnce = 0;
};

} // namespace

class TestParallelMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resultsInElementOrder_data()
    {
        QTest::addColumn<QList<int>>("delays"); // one element per delay (milliseconds)
        // An unset limit passes std::nullopt, which leaves the choice to parallelMap.
        QTest::addColumn<std::optional<int>>("limit");
        QTest::addColumn<int>("mostAtOnce");
        QTest::addColumn<QString>("starts"); // the order of the start events
        QTest::newRow("empty") << QList<int>{} << std::optional<int>() << 0 << "";
        // Elements 0 and 1 start together. Element 1 ends at about 10 ms and frees its place for
        // element 2, which ends at about 20 ms, still ahead of element 0 at 60 ms. The peak of 2
        // is the default limit at work.
        QTest::newRow("default limit, second finishes first")
            << QList<int>{60, 10, 10} << std::optional<int>() << 2 << "s0 s1 e1 s2 e2 e0";
        // With room for all three, the ends come in the order of the delays: 10, 20, then 30 ms.
        QTest::newRow("limit above the count") << QList<int>{30, 20, 10} << std::optional<int>(5) << 3
                                               << "s0 s1 s2 e2 e1 e0";
        QTest::newRow("limit 0 counts as 1") << QList<int>{10, 10, 10} << std::optional<int>(0) << 1
                                             << "s0 e0 s1 e1 s2 e2";
        QTest::newRow("negative limit counts as 1") << QList<int>{5, 5} << std::optional<int>(-3) << 1 << "s0 e0 s1 e1";
    }

    void resultsInElementOrder()
    {
        QFETCH(QList<int>, delays);
        QFETCH(std::optional<int>, limit);
        QFETCH(int, mostAtOnce);
        QFETCH(QString, starts);
        Probe probe;
        QList<int> elements;
        for (int i = 0; i < delays.size(); ++i)
            elements.append(i);
        // Elements are the indices 0 to n-1, so an element serves directly as the index into the
        // delays.
        auto transform = [&probe, delays](const int &element) -> QCoro::Task<QString> {
            probe.events.append(QStringLiteral("s%1").arg(element));
            // The increment comes first, so the element counts itself: the first one to start
            // records a peak of 1, not 0.
            probe.mostAtOnce = std::max(probe.mostAtOnce, ++probe.running);
            co_await sleepFor(std::chrono::milliseconds(delays.at(element)));
            --probe.running;
            probe.events.append(QStringLiteral("e%1").arg(element));
            co_return QStringLiteral("r%1").arg(element);
        };
        const QList<QString> results = TestSupport::waitFor(Collection::parallelMap(elements, transform, limit));
        QStringList expected;
        for (int i = 0; i < delays.size(); ++i)
            expected.append(QStringLiteral("r%1").arg(i));
        // The results must follow the elements even in the rows where a later element ends first.
        QCOMPARE(QStringList(results), expected);
        QCOMPARE(probe.mostAtOnce, mostAtOnce);
        QCOMPARE(probe.events.join(QLatin1Char(' ')), starts);
    }

    void failureAfterTheOthersEnded()
    {
        Probe probe;
        const QList<int> elements{0, 1, 2, 3};
        auto transform = [&probe](const int &element) -> QCoro::Task<int> {
            probe.events.append(QStringLiteral("s%1").arg(element));
            // Element 1 fails at 5 ms while element 0 sleeps on until 40 ms, so the failure
            // arrives with one element still under way and two not yet started.
            co_await sleepFor(element == 1 ? 5ms : 40ms);
            probe.events.append(QStringLiteral("e%1").arg(element));
            // Thrown after the end event is recorded, so "e1" appears in the log although the
            // element gives no result.
            if (element == 1)
                throw std::runtime_error("element 1 failed");
            co_return element;
        };
        try {
            TestSupport::waitFor(Collection::parallelMap(elements, transform));
            QFAIL("no failure");
        } catch (const std::runtime_error &error) {
            QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("element 1 failed"));
        }
        // Nothing new starts after the failure; the one under way was waited for.
        QCOMPARE(probe.events.join(QLatin1Char(' ')), QStringLiteral("s0 s1 e1 e0"));
    }
};

// Supplies a main with a QCoreApplication and no GUI, enough for the event loop the timers need.
QTEST_GUILESS_MAIN(TestParallelMap)
#include "tst_parallelmap.moc"
