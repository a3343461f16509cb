#include "App/NowPlaying/ChapterSheetModel.h"

#include "App/NowPlaying/NowPlayingControlsModel.h"
#include "Base/Model/DurationFormatting.h"
#include "Platform/NotificationCenter.h"
#include "Playback/AudioPlayer.h"

namespace App {

ChapterSheetModel::ChapterSheetModel(QObject *parent) : QAbstractListModel(parent)
{
    auto &player = AudioPlayer::shared();
    m_item = player.item();
    m_chapters = player.chapters();
    m_duration = player.getDuration();
    m_currentTime = player.getCurrentTime();
    Platform::NotificationCenter::defaultCenter().addObserver(
        AudioPlayer::currentTimeChangedNotification, std::nullopt, this,
        [this](const Platform::Notification &) { setCurrentTime(AudioPlayer::shared().getCurrentTime()); });
}

QString ChapterSheetModel::timeLeftText() const
{
    return NowPlayingControlsModel::timeLeftText(m_duration - m_currentTime);
}

int ChapterSheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !hasChapters() ? 0 : int(m_chapters.size());
}

QVariant ChapterSheetModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto &chapter = m_chapters.at(index.row());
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
        return isCurrent(chapter, m_currentTime);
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
    if (row < 0 || row >= rowCount())
        return;
    AudioPlayer::shared().seek(m_chapters.at(row).start, false);
}

bool ChapterSheetModel::isCurrent(const PlayableItem::Chapter &chapter, double time)
{
    return chapter.start <= time && time < chapter.end;
}

void ChapterSheetModel::setCurrentTime(double time)
{
    if (time == m_currentTime)
        return;
    m_currentTime = time;
    Q_EMIT currentTimeChanged();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {currentRole});
}

void ChaptersViewModel::setChapters(const QVariantList &chapters)
{
    m_chapters = chapters;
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
