// The texts of an audiobook row: the caption line and the time beside the play button, with
// progress records that hold no listening yet and values that are not numbers.

#include "App/Audiobooks/AudiobookRowText.h"
#include "Platform/Localization.h"

#include <QTest>

#include <limits>

using App::AudiobookRowText;

namespace {

// Only the author and the release text vary; the other fields are fixed fillers, so captions can
// differ between rows only through these two.
ItemHandle audiobook(std::optional<QString> author, std::optional<QString> released)
{
    return std::make_shared<Audiobook>(QStringLiteral("book"), QStringLiteral("lib"), QStringLiteral("Book"),
                                       std::move(author), std::nullopt, std::nullopt, QStringList(), QDateTime(),
                                       std::move(released), 0, 60.0, std::nullopt, Audiobook::ReducedSeries{}, false,
                                       false);
}

} // namespace

class AudiobookRowTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The expected texts are English, so the default locale is set here and not taken from the
        // machine that runs the tests.
        QLocale::setDefault(QLocale(QLocale::English));
        // The unit words come from the app's string table, as in the app.
        Platform::Localization::install(*QCoreApplication::instance());
    }

    void caption_data()
    {
        // Optional columns keep an absent text apart from an empty one. Qt Test wants a streamed
        // value to have exactly the column's type, so the rows spell the optional out.
        QTest::addColumn<std::optional<QString>>("author");
        QTest::addColumn<std::optional<QString>>("released");
        QTest::addColumn<QString>("caption");
        QTest::newRow("both") << std::optional<QString>("Mara Quill") << std::optional<QString>("2021") << "Mara Quill \u2022 2021";
        QTest::newRow("author alone") << std::optional<QString>("Mara Quill") << std::optional<QString>() << "Mara Quill";
        QTest::newRow("year alone") << std::optional<QString>() << std::optional<QString>("2021") << "2021";
        // An empty text counts as absent; otherwise the caption would end in a dangling bullet.
        QTest::newRow("an empty year is none") << std::optional<QString>("Mara Quill") << std::optional<QString>("") << "Mara Quill";
        QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>() << "";
    }
    void caption()
    {
        QFETCH(std::optional<QString>, author);
        QFETCH(std::optional<QString>, released);
        QFETCH(QString, caption);
        QCOMPARE(AudiobookRowText::caption(audiobook(author, released)), caption);
    }

    void timeText_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<bool>("hasProgress");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("text");
        // 3900 s is 1 h and 300 s, hence hours and minutes. The remaining 0 has to be ignored
        // without progress, as it would otherwise read as 100%.
        QTest::newRow("no progress: the whole duration") << false << 0.0 << 3900.0 << "01 hours, 05 min left";
        QTest::newRow("no progress, under an hour") << false << 0.0 << 125.0 << "02 min, 05 sec left";
        // 5.5 is just over the limit, so the time is still written out, its fraction dropped;
        // exactly 5 already counts as done.
        QTest::newRow("time left") << true << 5.5 << 3900.0 << "00 min, 05 sec left";
        QTest::newRow("5 seconds left") << true << 5.0 << 3900.0 << "100%";
        QTest::newRow("past the end") << true << -30.0 << 3900.0 << "100%";
        // NaN fails every ordered comparison, so the 5-second limit alone would not catch it.
        QTest::newRow("time left not a number") << true << nan << 3900.0 << "";
        QTest::newRow("time left infinite") << true << inf << 3900.0 << "";
        QTest::newRow("duration not a number") << false << 0.0 << nan << "";
        QTest::newRow("duration infinite") << false << 0.0 << -inf << "";
        // A negative duration gives no text, unlike a negative remaining time with progress, which
        // gives 100%.
        QTest::newRow("negative duration") << false << 0.0 << -10.0 << "";
    }
    void timeText()
    {
        QFETCH(bool, hasProgress);
        QFETCH(double, remaining);
        QFETCH(double, duration);
        QFETCH(QString, text);
        QCOMPARE(AudiobookRowText::timeText(hasProgress, remaining, duration), text);
    }
};

// Creates the QCoreApplication that initTestCase() installs the strings into, without needing a
// display.
QTEST_GUILESS_MAIN(AudiobookRowTextTest)
#include "tst_audiobookrowtext.moc"
