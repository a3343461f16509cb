#pragma once

#include "Base/Model/Item.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// One library of the server: either audiobooks or podcasts. The app always works inside one
// active library, whose id is remembered across launches.
struct Library {
    enum class MediaType { audiobooks, podcasts };

    QString id;
    QString name;
    // None when the server names a media type the app does not know.
    std::optional<MediaType> type;
    int displayOrder = 0;

    // Equal when all four fields are equal.
    friend bool operator==(const Library &, const Library &) = default;
    // Ordered by displayOrder alone: libraries with the same displayOrder are neither before nor
    // after each other.
    friend bool operator<(const Library &a, const Library &b) { return a.displayOrder < b.displayOrder; }

    // Remembers this library as the one to open at the next start ("lastActiveLibraryId").
    void setAsLastActiveLibrary() const;
    // The remembered library id; none when nothing is stored.
    [[nodiscard]] static std::optional<QString> getLastActiveLibraryId();

    // "io.qvb.library.changed": posted with a user-info entry "libraryId" (the library to switch
    // to) or "offline" (true to enter offline mode, false to leave it).
    [[nodiscard]] static const QString &libraryChangedNotification();

    // A sample library for previews and tests.
    [[nodiscard]] static Library preview();
};

inline size_t qHash(const Library &library, size_t seed = 0) { return qHash(library.id, seed); }

// The libraries of the server, in the server's order. Never changes: a new list of libraries
// means a new object.
class AvailableLibraries : public QObject {
    Q_OBJECT
public:
    explicit AvailableLibraries(QList<Library> libraries, QObject *parent = nullptr)
        : QObject(parent), m_libraries(std::move(libraries))
    {
    }

    [[nodiscard]] const QList<Library> &libraries() const { return m_libraries; }

private:
    const QList<Library> m_libraries;
};

// The personalized home rows of a library: the id names the kind of shelf as the server sends
// it, the label is the server's heading.
struct AudiobookHomeRow {
    QString id;
    QString label;
    QList<AudiobookPtr> audiobooks;
};

struct AuthorHomeRow {
    QString id;
    QString label;
    QList<AuthorPtr> authors;
};

struct PodcastHomeRow {
    QString id;
    QString label;
    QList<PodcastPtr> podcasts;
};

struct EpisodeHomeRow {
    QString id;
    QString label;
    QList<EpisodePtr> episodes;
};
