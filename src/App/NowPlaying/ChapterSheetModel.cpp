/*
 * Two chapter lists for QML, one live and one passive. The live one stores nothing: its getters
 * read the shared player on each call, and the player's signals are turned into model resets, row
 * updates and property notifications that make the view read again. Its two-chapter minimum sits
 * in hasChapters(), which rowCount() applies, and through it the row checks in data() and
 * seekToChapter(). The passive one holds the list given to it and builds its rows anew on each
 * read.
 */
#include "App/NowPlaying/ChapterSheetModel.h"

#include <algorithm>

#include "App/NowPlaying/NowPlayingControlsModel.h"
#include "Base/Model/DurationFormatting.h"
#include "Playback/AudioPlayer.h"

namespace App {

ChapterSheetModel::ChapterSheetModel(QObject *parent) : QAbstractListModel(parent)
{
    auto &player = AudioPlayer::shared();
    connect(&player, &AudioPlayer::itemChanged, this, [this] {
        // Nothing stands between the two calls because the rows live in the player; the reset only
        // makes views drop what they read before.
        beginResetModel();
        endResetModel();
        Q_EMIT itemChanged();
        Q_EMIT currentTimeChanged();
    });
    const auto positionChanged = [this] {
        Q_EMIT currentTimeChanged();
        // With no rows the range would run from 0 to -1. Naming currentRole alone spares views
        // from reading titles and lengths again on each tick.
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {currentRole});
    };
    connect(&player, &AudioPlayer::currentTimeChanged, this, positionChanged);
    connect(&player, &AudioPlayer::durationChanged, this, positionChanged);
}

const QList<PlayableItem::Chapter> &ChapterSheetModel::chapters() { return AudioPlayer::shared().chapters(); }

ItemHandle ChapterSheetModel::item() const { return AudioPlayer::shared().itemHandle(); }

double ChapterSheetModel::duration() const { return AudioPlayer::shared().getDuration(); }

double ChapterSheetModel::currentTime() const { return AudioPlayer::shared().getCurrentTime(); }

bool ChapterSheetModel::hasChapters() const { return chapters().size() >= 2; }

int ChapterSheetModel::currentRow() const
{
    if (!hasChapters())
        return -1;
    const auto &all = chapters();
    const double time = currentTime();
    // With chapters 0-60 and 60-120, time 60 gives row 1. Where chapters overlap the first one
    // wins here, though data() marks each of them current; a time in a gap gives -1.
    const auto found = std::find_if(all.cbegin(), all.cend(), [time](const auto &chapter) { return isCurrent(chapter, time); });
    return found == all.cend() ? -1 : int(found - all.cbegin());
}

QString ChapterSheetModel::timeLeftText() const
{
    return NowPlayingControlsModel::timeLeftText(duration() - currentTime());
}

int ChapterSheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !hasChapters() ? 0 : int(chapters().size());
}

QVariant ChapterSheetModel::data(const QModelIndex &index, int role) const
{
    // checkIndex() compares the row with rowCount(), which keeps at() below within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto &chapter = chapters().at(index.row());
    switch (role) {
    case titleRole:
        return chapter.title;
    case lengthTextRole:
        return formatHoursMinutesSeconds(chapter.end - chapter.start, true, false);
    case startRole:
        return chapter.start;
    case endRole:
        return chapter.end;
    case currentRole:
        return isCurrent(chapter, currentTime());
    default:
        return {};
    }
}

QHash<int, QByteArray> ChapterSheetModel::roleNames() const
{
    return {{titleRole, "title"}, {lengthTextRole, "lengthText"}, {startRole, "start"},
            {endRole, "end"}, {currentRole, "current"}};
}

void ChapterSheetModel::seekToChapter(int row)
{
    // A lone chapter counts as no rows, so even row 0 is refused then.
    if (row < 0 || row >= rowCount())
        return;
    AudioPlayer::shared().seek(chapters().at(row).start, false);
}

bool ChapterSheetModel::isCurrent(const PlayableItem::Chapter &chapter, double time)
{
    return chapter.start <= time && time < chapter.end;
}

void ChaptersViewModel::setChapters(const QVariantList &chapters)
{
    m_chapters = chapters;
    // Sent even for an equal list; label, shown and rows hang on this signal too.
    Q_EMIT chaptersChanged();
}

QString ChaptersViewModel::label() const
{
    return qtTrId("%lld chapters").arg(m_chapters.size());
}

QVariantList ChaptersViewModel::rows() const
{
    QVariantList rows;
    if (!shown())
        return rows;
    for (const QVariant &value : m_chapters) {
        const auto chapter = value.value<ChapterValue>();
        rows.append(QVariantMap{{QStringLiteral("title"), chapter.title()},
                                {QStringLiteral("lengthText"), formatLargestUnit(chapter.end() - chapter.start())}});
    }
    return rows;
}

} // namespace App
