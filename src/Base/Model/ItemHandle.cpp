/*
 * Answers each property read by looking into the shared item the handle holds, so a handle keeps
 * no copy of the fields and its copies all see the same object. Fields every item has are read
 * straight through `m_item` after a null check. Fields of one class go through `as<T>()`, whose
 * dynamic cast yields null both for an empty handle and for an item of another class, so one test
 * covers both. Absent values are flattened to empty ones on the way out, and the `has...` methods
 * look at the optional itself.
 */
#include "Base/Model/ItemHandle.h"

namespace {

QString textOrEmpty(const std::optional<QString> &text) { return text.value_or(QString()); }

} // namespace

QString ItemHandle::kind() const
{
    // Needs its own null check because `kind()` is called on the item directly, without a cast.
    if (!m_item)
        return {};
    // Has no default branch, so a compiler that checks enum switches can point out a new kind that
    // lacks a text here.
    switch (m_item->kind()) {
    case Item::Kind::audiobook: return QStringLiteral("audiobook");
    case Item::Kind::episode: return QStringLiteral("episode");
    case Item::Kind::podcast: return QStringLiteral("podcast");
    case Item::Kind::author: return QStringLiteral("author");
    case Item::Kind::series: return QStringLiteral("series");
    }
    return {};
}

QString ItemHandle::id() const { return m_item ? m_item->id() : QString(); }
QString ItemHandle::libraryId() const { return m_item ? m_item->libraryId() : QString(); }
QString ItemHandle::name() const { return m_item ? m_item->name() : QString(); }
QString ItemHandle::sortName() const { return m_item ? m_item->sortName() : QString(); }
QString ItemHandle::author() const { return m_item ? textOrEmpty(m_item->author()) : QString(); }
// Tests presence, not content: an author that is present but "" gives true here while `author()`
// reads "".
bool ItemHandle::hasAuthor() const { return m_item && m_item->author(); }
QString ItemHandle::description() const { return m_item ? textOrEmpty(m_item->description()) : QString(); }
bool ItemHandle::hasDescription() const { return m_item && m_item->description(); }
// The first call may build a deferred image inside the item; `imageType()` goes through here and
// so triggers it too.
ImageValue ItemHandle::image() const { return m_item ? ImageValue(m_item->image()) : ImageValue(); }
QString ItemHandle::imageType() const { return image().type(); }
QStringList ItemHandle::genres() const { return m_item ? m_item->genres() : QStringList(); }
QDateTime ItemHandle::addedAt() const { return m_item ? m_item->addedAt() : QDateTime(); }
QString ItemHandle::released() const { return m_item ? textOrEmpty(m_item->released()) : QString(); }

qint64 ItemHandle::size() const
{
    // The cast to the shared base class accepts both audiobooks and episodes.
    const auto playable = as<PlayableItem>();
    return playable ? playable->size() : 0;
}

double ItemHandle::duration() const
{
    const auto playable = as<PlayableItem>();
    return playable ? playable->duration() : 0;
}

QString ItemHandle::narrator() const
{
    const auto book = as<Audiobook>();
    return book ? textOrEmpty(book->narrator()) : QString();
}

bool ItemHandle::hasNarrator() const
{
    const auto book = as<Audiobook>();
    return book && book->narrator();
}

QString ItemHandle::seriesId() const
{
    const auto book = as<Audiobook>();
    return book ? textOrEmpty(book->series().id) : QString();
}

QString ItemHandle::seriesName() const
{
    const auto book = as<Audiobook>();
    return book ? textOrEmpty(book->series().name) : QString();
}

QString ItemHandle::audiobookSeriesName() const
{
    const auto book = as<Audiobook>();
    return book ? textOrEmpty(book->series().audiobookSeriesName) : QString();
}

bool ItemHandle::isExplicit() const
{
    // Audiobook and Podcast each declare their own flag with no common base for it, so each class
    // is tried in turn.
    if (const auto book = as<Audiobook>())
        return book->isExplicit();
    if (const auto podcast = as<Podcast>())
        return podcast->isExplicit();
    return false;
}

bool ItemHandle::abridged() const
{
    const auto book = as<Audiobook>();
    return book && book->abridged();
}

QString ItemHandle::podcastId() const
{
    const auto episode = as<Episode>();
    return episode ? episode->podcastId() : QString();
}

QString ItemHandle::podcastName() const
{
    const auto episode = as<Episode>();
    return episode ? episode->podcastName() : QString();
}

int ItemHandle::index() const
{
    const auto episode = as<Episode>();
    return episode ? episode->index() : 0;
}

QDateTime ItemHandle::releaseDate() const
{
    // The two classes parse `released` differently: "1684692000000" on an episode and
    // "2023-05-21T18:00:00Z" on a podcast give the same moment. Unreadable text becomes an invalid
    // QDateTime.
    if (const auto episode = as<Episode>())
        return episode->releaseDate().value_or(QDateTime());
    if (const auto podcast = as<Podcast>())
        return podcast->releaseDate().value_or(QDateTime());
    return {};
}

QString ItemHandle::formattedReleaseDate() const
{
    const auto episode = as<Episode>();
    return episode ? textOrEmpty(episode->formattedReleaseDate()) : QString();
}

// True for podcasts too, although `formattedReleaseDate()` stays "" for them.
bool ItemHandle::hasReleaseDate() const { return releaseDate().isValid(); }

QString ItemHandle::descriptionText() const
{
    const auto episode = as<Episode>();
    return episode ? textOrEmpty(episode->descriptionText()) : QString();
}

bool ItemHandle::hasDescriptionText() const
{
    const auto episode = as<Episode>();
    // Runs the whole text conversion just to test for a result, so reading this and
    // `descriptionText` converts twice.
    return episode && episode->descriptionText();
}

int ItemHandle::episodeCount() const
{
    const auto podcast = as<Podcast>();
    return podcast ? podcast->episodeCount() : 0;
}

QString ItemHandle::podcastType() const
{
    const auto podcast = as<Podcast>();
    if (!podcast || !podcast->type())
        return {};
    // Any value other than `serial` reads as "episodic", so a new enumerator needs its own case
    // here.
    return *podcast->type() == Podcast::PodcastType::serial ? QStringLiteral("serial") : QStringLiteral("episodic");
}

QVariantList ItemHandle::images() const
{
    QVariantList list;
    if (const auto series = as<Series>()) {
        // Each image is wrapped as an ImageValue, in the series' order, so that QML can read its
        // properties.
        for (const Item::Image &image : series->images())
            list.append(QVariant::fromValue(ImageValue(image)));
    }
    return list;
}

void registerModelMetaTypes()
{
    qRegisterMetaType<ImageValue>();
    qRegisterMetaType<AudioTrackValue>();
    qRegisterMetaType<ChapterValue>();
    qRegisterMetaType<ItemHandle>();
    qRegisterMetaType<QList<ItemHandle>>();
    qRegisterMetaType<QList<ChapterValue>>();
    qRegisterMetaType<QList<AudioTrackValue>>();
}
