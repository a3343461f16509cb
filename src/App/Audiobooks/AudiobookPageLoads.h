#pragma once

#include "App/Components/ScreenController.h"
#include "Base/Model/ItemHandle.h"
#include "Base/Model/ItemListModel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AudiobookshelfClient;

namespace App {

// The name an audiobook's series text is looked up by: the text before its first "#", trimmed
// ("Engine Tales #2; Other #1" -> "Engine Tales"); a text without "#" whole, trimmed. Empty when
// there is nothing to look up.
[[nodiscard]] QString seriesLookupName(const QString &audiobookSeriesName);

// What the author section of an audiobook page loaded: the author's id (known once the look-up
// answered) and the author's audiobooks (none when only the id came).
struct AudiobookAuthorAnswer {
    QString authorId;
    std::optional<QList<AudiobookPtr>> audiobooks;
};

// The author section of an audiobook page: the author's id, looked up by the audiobook's author
// text in the library, then the author's audiobooks. A failed look-up keeps what was found before;
// a failed book list keeps the books shown (the id is taken all the same). An audiobook without an
// author makes no request.
class AudiobookAuthorLoad : public ScreenLoad<AudiobookAuthorAnswer> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of an audiobook page.")
    Q_PROPERTY(QString authorId READ authorId NOTIFY authorChanged)
    Q_PROPERTY(bool hasAuthorId READ hasAuthorId NOTIFY authorChanged)
    Q_PROPERTY(ItemListModel *audiobooks READ audiobooks CONSTANT)

public:
    AudiobookAuthorLoad(AudiobookshelfClient &client, QObject *parent);

    void setAudiobook(const AudiobookPtr &audiobook, const QString &libraryId);
    [[nodiscard]] QString authorId() const { return m_authorId; }
    [[nodiscard]] bool hasAuthorId() const { return !m_authorId.isEmpty(); }
    [[nodiscard]] ItemListModel *audiobooks() const { return m_audiobooks; }

Q_SIGNALS:
    void authorChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(AudiobookAuthorAnswer &&answer) override;

private:
    AudiobookshelfClient &m_client;
    AudiobookPtr m_audiobook;
    QString m_libraryId;
    QString m_authorId;
    ItemListModel *m_audiobooks;
};

// What the series section of an audiobook page loaded: the series id (absent: none is known) and
// the series' audiobooks (none when there was no id to ask with, or the list failed).
struct AudiobookSeriesAnswer {
    std::optional<QString> seriesId;
    std::optional<QList<AudiobookPtr>> audiobooks;
};

// The series section of an audiobook page: the series id the audiobook carries, else the one found
// by its series name, else by its series text (seriesLookupName(); no look-up when that is
// empty, and the id known stays), then the series' audiobooks. A failed book list keeps the books
// shown.
class AudiobookSeriesLoad : public ScreenLoad<AudiobookSeriesAnswer> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of an audiobook page.")
    Q_PROPERTY(QString seriesId READ seriesId NOTIFY seriesChanged)
    Q_PROPERTY(bool hasSeriesId READ hasSeriesId NOTIFY seriesChanged)
    Q_PROPERTY(ItemListModel *audiobooks READ audiobooks CONSTANT)

public:
    AudiobookSeriesLoad(AudiobookshelfClient &client, QObject *parent);

    void setAudiobook(const AudiobookPtr &audiobook, const QString &libraryId);
    [[nodiscard]] QString seriesId() const { return m_seriesId.value_or(QString()); }
    [[nodiscard]] bool hasSeriesId() const { return m_seriesId.has_value(); }
    [[nodiscard]] ItemListModel *audiobooks() const { return m_audiobooks; }

Q_SIGNALS:
    void seriesChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(AudiobookSeriesAnswer &&answer) override;

private:
    AudiobookshelfClient &m_client;
    AudiobookPtr m_audiobook;
    QString m_libraryId;
    std::optional<QString> m_seriesId;
    ItemListModel *m_audiobooks;
};

// The chapters of an audiobook page, from the audiobook's detail; a failure keeps those shown.
class AudiobookChaptersLoad : public ScreenLoad<QList<PlayableItem::Chapter>> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of an audiobook page.")
    // ChapterValues.
    Q_PROPERTY(QVariantList chapters READ chapters NOTIFY chaptersChanged)

public:
    AudiobookChaptersLoad(AudiobookshelfClient &client, QObject *parent);

    void setAudiobookId(const QString &audiobookId) { m_audiobookId = audiobookId; }
    [[nodiscard]] QVariantList chapters() const { return m_chapters; }

Q_SIGNALS:
    void chaptersChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(QList<PlayableItem::Chapter> &&chapters) override;

private:
    AudiobookshelfClient &m_client;
    QString m_audiobookId;
    QVariantList m_chapters;
};

// The audiobook page (AudiobookView): the audiobook it was opened with, and its three loads, which
// run side by side each time the page comes on screen (reload()): the author's id and books, the
// series' id and books, the chapters. Each section shows once its load delivered; a load that
// fails leaves what its section showed. Every load asks for the library held when it starts.
class AudiobookPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ItemHandle audiobook READ audiobook WRITE setAudiobook NOTIFY audiobookChanged)
    Q_PROPERTY(QString libraryId READ libraryId WRITE setLibraryId NOTIFY libraryIdChanged)
    Q_PROPERTY(App::AudiobookAuthorLoad *author READ author CONSTANT)
    Q_PROPERTY(App::AudiobookSeriesLoad *series READ series CONSTANT)
    Q_PROPERTY(App::AudiobookChaptersLoad *chapters READ chapters CONSTANT)

public:
    explicit AudiobookPageModel(QObject *parent = nullptr);
    explicit AudiobookPageModel(AudiobookshelfClient &client, QObject *parent = nullptr);

    [[nodiscard]] ItemHandle audiobook() const { return m_audiobook; }
    void setAudiobook(const ItemHandle &audiobook);
    [[nodiscard]] QString libraryId() const { return m_libraryId; }
    void setLibraryId(const QString &libraryId);
    [[nodiscard]] AudiobookAuthorLoad *author() const { return m_author; }
    [[nodiscard]] AudiobookSeriesLoad *series() const { return m_series; }
    [[nodiscard]] AudiobookChaptersLoad *chapters() const { return m_chapters; }

    // Starts the three loads.
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void audiobookChanged();
    void libraryIdChanged();

private:
    void pass();

    ItemHandle m_audiobook;
    QString m_libraryId;
    AudiobookAuthorLoad *m_author;
    AudiobookSeriesLoad *m_series;
    AudiobookChaptersLoad *m_chapters;
};

// The author look-up of the audiobook context menu: the author's id for the audiobook the menu is
// open for, looked up in the audiobook's own library each time the menu opens. What was found is
// kept by audiobook id, so a menu opened for another audiobook (or for a cell reused by another
// one) never offers the author of the first; an answer for an audiobook the menu no longer shows
// is kept for that audiobook only.
class AudiobookAuthorLookup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ItemHandle audiobook READ audiobook NOTIFY changed)
    Q_PROPERTY(QString authorId READ authorId NOTIFY changed)
    Q_PROPERTY(bool hasAuthorId READ hasAuthorId NOTIFY changed)
    // The look-up for the shown audiobook runs.
    Q_PROPERTY(bool running READ running NOTIFY changed)

public:
    explicit AudiobookAuthorLookup(QObject *parent = nullptr);
    explicit AudiobookAuthorLookup(AudiobookshelfClient &client, QObject *parent = nullptr);

    [[nodiscard]] ItemHandle audiobook() const { return m_audiobook; }
    [[nodiscard]] QString authorId() const { return m_found.value(m_audiobook.id()); }
    [[nodiscard]] bool hasAuthorId() const { return m_found.contains(m_audiobook.id()); }
    [[nodiscard]] bool running() const { return m_running.contains(m_audiobook.id()); }

    // The menu opens for `audiobook`: shows what is known of it and looks its author up again.
    Q_INVOKABLE void lookUp(const ItemHandle &audiobook);

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> run(QPointer<AudiobookAuthorLookup> self, AudiobookshelfClient *client,
                                 QString audiobookId, QString author, QString libraryId, quint64 generation);

    AudiobookshelfClient &m_client;
    ItemHandle m_audiobook;
    QHash<QString, QString> m_found;
    QHash<QString, quint64> m_running; // audiobook id -> its latest look-up
    quint64 m_generation = 0;
};

} // namespace App
