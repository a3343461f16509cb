#pragma once

#include "App/Audiobooks/AudiobooksFilterSort.h"
#include "App/Components/ScreenController.h"
#include "Base/Model/ItemHandle.h"
#include "Base/Model/ItemListModel.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AudiobookshelfClient;

namespace App {

// The audiobooks of an author or a series page: the books of the last successful load, shown
// narrowed and ordered by the page's display, filter and sort choices (`choices`). A choice shows
// at once, without a request, and so does a progress that moves a book in or out of a progress
// filter. A book list that fails to load keeps the books shown; only a page that has none yet shows
// the failure (with a retry). A list that filters down to nothing is still a list (the header
// stays); an answer without any book is the empty state.
class AudiobookListPage : public ScreenLoad<QList<AudiobookPtr>> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base of the author and series pages.")
    // The active library, read when a load starts.
    Q_PROPERTY(QString libraryId READ libraryId WRITE setLibraryId NOTIFY libraryIdChanged)
    Q_PROPERTY(App::AudiobooksFilterSort *choices READ choices CONSTANT)
    Q_PROPERTY(ItemListModel *audiobooks READ audiobooks CONSTANT)

public:
    [[nodiscard]] QString libraryId() const { return m_libraryId; }
    void setLibraryId(const QString &libraryId);
    [[nodiscard]] AudiobooksFilterSort *choices() const { return m_choices; }
    [[nodiscard]] ItemListModel *audiobooks() const { return m_shown; }

Q_SIGNALS:
    void libraryIdChanged();

protected:
    AudiobookListPage(AudiobookshelfClient &client, Platform::UserDefaults &defaults, QObject *parent);

    bool apply(QList<AudiobookPtr> &&audiobooks) override;
    // The load of the books of `request`, or of books loaded elsewhere (the author loader's) when
    // the page was given them: those are the page's first answer, without a request.
    [[nodiscard]] Fetch fetchBooks(std::function<QCoro::Task<QList<AudiobookPtr>>()> request);

    AudiobookshelfClient &m_client;
    std::optional<QList<AudiobookPtr>> m_preloaded;

private:
    void show();

    QString m_libraryId;
    AudiobooksFilterSort *m_choices;
    ItemListModel *m_shown;
    QList<AudiobookPtr> m_loaded;
};

// The author page (AuthorView): the author's audiobooks in the stored choices, every choice made
// here stored for the next screens. Opened with the books (`loadedAudiobooks`, from the author
// loader) it shows them at once and asks again only on refresh; else it loads when it comes on
// screen.
class AuthorPageModel : public AudiobookListPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ItemHandle author READ author WRITE setAuthor NOTIFY authorChanged)
    // The books the page opens with (AudiobookList); set once, before the page shows.
    Q_PROPERTY(QVariant loadedAudiobooks READ loadedAudiobooks WRITE setLoadedAudiobooks NOTIFY authorChanged)
    Q_PROPERTY(bool opensLoaded READ opensLoaded NOTIFY authorChanged)

public:
    explicit AuthorPageModel(QObject *parent = nullptr);
    AuthorPageModel(AudiobookshelfClient &client, Platform::UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] ItemHandle author() const { return m_author; }
    void setAuthor(const ItemHandle &author);
    [[nodiscard]] QVariant loadedAudiobooks() const { return {}; }
    void setLoadedAudiobooks(const QVariant &audiobooks);
    [[nodiscard]] bool opensLoaded() const { return m_opensLoaded; }

Q_SIGNALS:
    void authorChanged();

protected:
    [[nodiscard]] Fetch fetch() override;

private:
    ItemHandle m_author;
    bool m_opensLoaded = false;
};

// The series page (SeriesView): the series' books (the server's first 100), in the series order,
// ascending, with the stored display and filter; choices made here stay with the page.
class SeriesPageModel : public AudiobookListPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ItemHandle series READ series WRITE setSeries NOTIFY seriesChanged)

public:
    explicit SeriesPageModel(QObject *parent = nullptr);
    SeriesPageModel(AudiobookshelfClient &client, Platform::UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] ItemHandle series() const { return m_series; }
    void setSeries(const ItemHandle &series);

Q_SIGNALS:
    void seriesChanged();

protected:
    [[nodiscard]] Fetch fetch() override;

private:
    ItemHandle m_series;
};

// The books of an author as QML hands them from the author loader to the author page.
class AudiobookList {
    Q_GADGET
public:
    AudiobookList() = default;
    explicit AudiobookList(QList<AudiobookPtr> audiobooks) : m_audiobooks(std::move(audiobooks)) {}
    [[nodiscard]] const QList<AudiobookPtr> &audiobooks() const { return m_audiobooks; }
    friend bool operator==(const AudiobookList &, const AudiobookList &) = default;

private:
    QList<AudiobookPtr> m_audiobooks;
};

// The author loader (AuthorLoadView): an author known by id only, loaded with the author's books,
// for the author page shown in its place. One that cannot be loaded is the unavailable view, with a
// retry.
class AuthorLoadModel : public ScreenLoad<std::pair<AuthorPtr, QList<AudiobookPtr>>> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString authorId READ authorId WRITE setAuthorId NOTIFY authorIdChanged)
    Q_PROPERTY(QString libraryId READ libraryId WRITE setLibraryId NOTIFY libraryIdChanged)
    Q_PROPERTY(ItemHandle author READ author NOTIFY authorChanged)
    Q_PROPERTY(QVariant audiobooks READ audiobooks NOTIFY authorChanged)

public:
    explicit AuthorLoadModel(QObject *parent = nullptr);
    explicit AuthorLoadModel(AudiobookshelfClient &client, QObject *parent = nullptr);

    [[nodiscard]] QString authorId() const { return m_authorId; }
    void setAuthorId(const QString &authorId);
    [[nodiscard]] QString libraryId() const { return m_libraryId; }
    void setLibraryId(const QString &libraryId);
    [[nodiscard]] ItemHandle author() const { return m_author; }
    [[nodiscard]] QVariant audiobooks() const { return QVariant::fromValue(m_audiobooks); }

Q_SIGNALS:
    void authorIdChanged();
    void libraryIdChanged();
    void authorChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(std::pair<AuthorPtr, QList<AudiobookPtr>> &&answer) override;

private:
    AudiobookshelfClient &m_client;
    QString m_authorId;
    QString m_libraryId;
    ItemHandle m_author;
    AudiobookList m_audiobooks;
};

// The series loader (SeriesLoadView): a series known by id only, for the series page shown in its
// place. A series the server does not give is a failure: the unavailable view, with a retry.
class SeriesLoadModel : public ScreenLoad<SeriesPtr> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString seriesId READ seriesId WRITE setSeriesId NOTIFY seriesIdChanged)
    Q_PROPERTY(QString libraryId READ libraryId WRITE setLibraryId NOTIFY libraryIdChanged)
    Q_PROPERTY(ItemHandle series READ series NOTIFY seriesChanged)

public:
    explicit SeriesLoadModel(QObject *parent = nullptr);
    explicit SeriesLoadModel(AudiobookshelfClient &client, QObject *parent = nullptr);

    [[nodiscard]] QString seriesId() const { return m_seriesId; }
    void setSeriesId(const QString &seriesId);
    [[nodiscard]] QString libraryId() const { return m_libraryId; }
    void setLibraryId(const QString &libraryId);
    [[nodiscard]] ItemHandle series() const { return m_series; }

Q_SIGNALS:
    void seriesIdChanged();
    void libraryIdChanged();
    void seriesChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(SeriesPtr &&series) override;

private:
    AudiobookshelfClient &m_client;
    QString m_seriesId;
    QString m_libraryId;
    ItemHandle m_series;
};

// The authors list (AuthorsView): every author of the library in the server's order. A library
// without authors is the empty state; a failed load the error view with a retry.
class AuthorsModel : public ScreenLoad<QList<AuthorPtr>> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString libraryId READ libraryId WRITE setLibraryId NOTIFY libraryIdChanged)
    Q_PROPERTY(ItemListModel *authors READ authors CONSTANT)

public:
    explicit AuthorsModel(QObject *parent = nullptr);
    explicit AuthorsModel(AudiobookshelfClient &client, QObject *parent = nullptr);

    [[nodiscard]] QString libraryId() const { return m_libraryId; }
    void setLibraryId(const QString &libraryId);
    [[nodiscard]] ItemListModel *authors() const { return m_authors; }

Q_SIGNALS:
    void libraryIdChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(QList<AuthorPtr> &&authors) override;

private:
    AudiobookshelfClient &m_client;
    QString m_libraryId;
    ItemListModel *m_authors;
};

} // namespace App

Q_DECLARE_METATYPE(App::AudiobookList)
