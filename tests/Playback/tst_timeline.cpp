// The timeline arithmetic: which track or chapter holds a time, what follows it, the summed
// durations, and the stream address of a track.

#include "Playback/Timeline.h"

#include <QTest>

#include <cmath>
#include <limits>

using Track = PlayableItem::AudioTrack;
using Chapter = PlayableItem::Chapter;

namespace {

// Three tracks of 600 seconds that meet end to end: 0 to 600, 600 to 1200 and 1200 to 1800. The
// second number is the start and the third the duration, not the end.
QList<Track> threeTracks()
{
    return {{0, 0, 600, {}, {}, {}, {}}, {1, 600, 600, {}, {}, {}, {}}, {2, 1200, 600, {}, {}, {}, {}}};
}

} // namespace

// A data column keeps its values in a QVariant, so the optional types used there have to be known
// to Qt's meta-type system.
Q_DECLARE_METATYPE(std::optional<qsizetype>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestTimeline : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void trackHolding_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<std::optional<qsizetype>>("position");
        QTest::newRow("start") << 0.0 << std::optional<qsizetype>(0);
        QTest::newRow("second track begins") << 600.0 << std::optional<qsizetype>(1);
        QTest::newRow("just below the end") << 1799.999 << std::optional<qsizetype>(2);
        // The end is exclusive: the last track starts at 1200 and lasts 600, so 1800 already
        // belongs to no track.
        QTest::newRow("end") << 1800.0 << std::optional<qsizetype>();
        QTest::newRow("before the start") << -5.0 << std::optional<qsizetype>();
        // Comparisons with NaN are false, so a range test written as "not before and not after"
        // would wrongly accept it; this row rules that out.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << std::optional<qsizetype>();
    }
    void trackHolding()
    {
        QFETCH(double, time);
        QFETCH(std::optional<qsizetype>, position);
        QCOMPARE(Timeline::trackHolding(threeTracks(), time), position);
    }

    // Chapters that meet: the exact start of a chapter (where a chapter jump lands) is in that
    // chapter, never at the end of the one before.
    void chapterHolding_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<std::optional<qsizetype>>("position");
        QTest::newRow("start of the first") << 0.0 << std::optional<qsizetype>(0);
        QTest::newRow("just before the second") << 59.999 << std::optional<qsizetype>(0);
        QTest::newRow("exact start of the second") << 60.0 << std::optional<qsizetype>(1);
        QTest::newRow("exact start of the third") << 90.0 << std::optional<qsizetype>(2);
        QTest::newRow("end of the last") << 120.0 << std::optional<qsizetype>();
    }
    void chapterHolding()
    {
        QFETCH(double, time);
        QFETCH(std::optional<qsizetype>, position);
        // Unlike a track, a chapter is given by its start and its end: the second one runs from 60
        // to 90 and lasts 30 seconds.
        const QList<Chapter> chapters{{0, 0, 60, QStringLiteral("One")}, {1, 60, 90, QStringLiteral("Two")},
                                      {2, 90, 120, QStringLiteral("Three")}};
        QCOMPARE(Timeline::chapterHolding(chapters, time), position);
    }

    void gapsAndOrder()
    {
        // A gap between tracks is held by none; the first of overlapping tracks wins.
        const QList<Track> gapped{{0, 0, 10, {}, {}, {}, {}}, {1, 20, 10, {}, {}, {}, {}}, {2, 25, 10, {}, {}, {}, {}}};
        QCOMPARE(Timeline::trackHolding(gapped, 15), std::optional<qsizetype>());
        // Time 26 lies in both 20 to 30 and 25 to 35; the expected answer is the earlier position
        // in the list.
        QCOMPARE(Timeline::trackHolding(gapped, 26), std::optional<qsizetype>(1));
        // Time 20 is the very start of track 1, which therefore holds it and does not count as
        // following.
        QCOMPARE(Timeline::tracksAfter(gapped, 20), QList<qsizetype>({2}));
        QCOMPARE(Timeline::tracksAfter(threeTracks(), 599.5), QList<qsizetype>({1, 2}));

        const QList<Chapter> chapters{{0, 0, 60, QStringLiteral("One")}, {1, 70, 120, QStringLiteral("Two")}};
        QCOMPARE(Timeline::chapterHolding(chapters, 65), std::optional<qsizetype>());
        QCOMPARE(Timeline::chapterHolding(chapters, 70), std::optional<qsizetype>(1));
        QCOMPARE(Timeline::chapterHolding({}, 0), std::optional<qsizetype>());

        // Sorting keeps the order of equal keys.
        const auto sorted = Timeline::sortedTracks({{2, 0, 1, QStringLiteral("c"), {}, {}, {}},
                                                    {1, 0, 1, QStringLiteral("a"), {}, {}, {}},
                                                    {1, 0, 1, QStringLiteral("b"), {}, {}, {}}});
        // Two entries share the index 1, so the codec serves as the mark that tells them apart:
        // "a" was given before "b" and has to stay there.
        QCOMPARE(sorted[0].codec, QStringLiteral("a"));
        QCOMPARE(sorted[1].codec, QStringLiteral("b"));
        QCOMPARE(sorted[2].codec, QStringLiteral("c"));
        const auto sortedChapters = Timeline::sortedChapters({{5, 70, 120, {}}, {3, 0, 60, {}}});
        QCOMPARE(sortedChapters[0].id, 3);
    }

    void sums()
    {
        const QList<Track> tracks{{0, 0, 100, {}, {}, {}, {}}, {1, 100, 200, {}, {}, {}, {}}, {2, 300, 300, {}, {}, {}, {}}};
        // The position itself is not counted: 100 + 200 for the two tracks ahead of position 2.
        QCOMPARE(Timeline::durationBefore(tracks, 2), 300.0);
        QCOMPARE(Timeline::durationBefore(tracks, 0), 0.0);
        // A position past the end is allowed and sums the whole list: 100 + 200 + 300.
        QCOMPARE(Timeline::durationBefore(tracks, 7), 600.0);
        QCOMPARE(Timeline::totalDuration(tracks), 600.0);
        QCOMPARE(Timeline::totalDuration({}), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestTimeline)
#include "tst_timeline.moc"
