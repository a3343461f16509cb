#pragma once

#include "Support/FakeServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace Demo {

// A small generated library served by the tests' fake server: an audiobook library of fifteen
// books by five authors, three of them in series (the first book of three tracks and five
// chapters, the second of a single track with two chapters; DemoLibraryAudiobooks.cpp has the
// rest, the home rows, the series and the authors) and a podcast library of three podcasts
// (DemoLibraryPodcasts.cpp). Answers the server operations the app uses, in the
// server's own JSON shapes, for one user. Audio is made at start (espeak-ng speech padded with
// ffmpeg, or an ffmpeg tone when espeak-ng is missing); covers are drawn.
class DemoLibrary : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString username = QStringLiteral("demo");
        QString password = QStringLiteral("demo");
        // Where the audio and covers are made; required when makeMedia is set.
        QString mediaFolder;
        // Off for tests that need no audio: tracks then name files that do not exist. With a
        // media folder, the covers are drawn all the same.
        bool makeMedia = true;
        // How the library writes the words it serves (names of libraries, items, authors and
        // series, titles, narrators, genres, row labels, chapter titles, the user name): each
        // one put in place of "%1". Empty: as they are. A test writes them with markup around.
        QString wordsPattern;
    };

    static constexpr const char *token = "demo-token-8f3a2c";
    static constexpr const char *audiobookLibraryId = "lib-audiobooks";
    static constexpr const char *podcastLibraryId = "lib-podcasts";

    DemoLibrary(TestSupport::FakeServer &server, Options options, QObject *parent = nullptr);

    // Makes the audio and covers (when asked to) and puts the routes on the server. False with a
    // reason when the media could not be made.
    bool install(QString *error = nullptr);

    // The ids of the demo items.
    [[nodiscard]] QStringList audiobookIds() const;
    [[nodiscard]] QString podcastId() const;

private:
    struct Track {
        QString ino;
        QString title;
        QString text; // what the generated audio says
        double duration = 0;
        QString file;
    };
    struct Chapter {
        double start = 0;
        double end = 0;
        QString title;
    };
    struct Book {
        QString id;
        QString title;
        QString author;
        QString narrator;
        QString description;
        QString genre;
        QString year;
        std::optional<std::pair<QString, QString>> series; // name, sequence
        QList<Track> tracks;
        QList<Chapter> chapters;
        QString cover;
        bool hasCover = true;
        double addedAt = 0;
    };
    struct EpisodeData {
        QString id;
        int index = 0;
        QString title;
        QString description;
        QString pubDate;     // empty: undated (a podcast read from a folder)
        double publishedAt = 0;
        Track track;
    };
    struct PodcastData {
        QString id;
        QString podcastId;
        QString title;
        QString author;      // empty: none
        QString description;
        QStringList genres;
        QString type;        // "episodic" or "serial"
        bool explicit_ = false;
        bool hasCover = true;
        int hue = 0;
        QList<EpisodeData> episodes;
        QString cover;
        double addedAt = 0;
    };

    // The podcast library (DemoLibraryPodcasts.cpp).
    void addPodcasts(double now);
    bool makePodcastMedia(QString *error);
    void makePodcastCovers(const QString &folder);
    [[nodiscard]] const PodcastData *podcast(const QString &id) const;
    [[nodiscard]] const EpisodeData *episode(const QString &podcastId, const QString &episodeId) const;
    [[nodiscard]] bool finished(const QString &podcastId, const QString &episodeId) const;
    // Answers the podcast library's listings; none for anything else.
    [[nodiscard]] std::optional<TestSupport::FakeResponse> answerPodcastLibrary(const QString &what,
                                                                               const TestSupport::RecordedRequest &request) const;

    bool makeMedia(QString *error);
    // The audiobook library beyond the first two books, and the progress the user has made in it.
    void addCatalogue(double now);
    // The covers of the books and the images of the authors.
    void makeArtwork(const QString &folder);
    bool makeAudio(Track &track, QString *error);
    bool makeCover(const QString &path, const QString &title, const QString &subtitle, int hue);
    void addRoutes();
    // The answer with its words written by the words pattern.
    [[nodiscard]] TestSupport::FakeResponse withWordsWritten(TestSupport::FakeResponse response) const;

    [[nodiscard]] QJsonObject user() const;
    [[nodiscard]] QJsonObject bookItem(const Book &book, bool expanded) const;
    [[nodiscard]] QJsonObject podcastItem(const PodcastData &podcast, bool expanded) const;
    [[nodiscard]] QJsonObject episodeJson(const PodcastData &podcast, const EpisodeData &episode, bool withPodcast) const;
    [[nodiscard]] QJsonObject trackJson(const QString &itemId, const Track &track, int index, double offset) const;
    [[nodiscard]] QJsonArray chaptersJson(const QList<Chapter> &chapters) const;
    [[nodiscard]] const Book *book(const QString &id) const;
    [[nodiscard]] const Track *trackByIno(const QString &itemId, const QString &ino) const;
    TestSupport::FakeResponse answer(const TestSupport::RecordedRequest &request);
    // The audiobook library's own answers: its items (also those of one series), its home rows,
    // its series and authors, and the authors' images; none for any other request.
    std::optional<TestSupport::FakeResponse> answerAudiobooks(const TestSupport::RecordedRequest &request,
                                                              const QStringList &path);
    [[nodiscard]] static QString seriesIdOf(const QString &name);
    [[nodiscard]] static QString authorIdOf(const QString &name);
    TestSupport::FakeResponse openSession(const QString &itemId, const std::optional<QString> &episodeId);
    void recordProgress(const QString &itemId, const std::optional<QString> &episodeId, double currentTime,
                        double duration, std::optional<bool> finished);

    TestSupport::FakeServer &m_server;
    Options m_options;
    QList<Book> m_books;
    QList<PodcastData> m_podcasts;
    QHash<QString, QString> m_authorImages; // author name -> image file
    QHash<QString, QJsonObject> m_progress;                        // "item" or "item/episode"
    QHash<QString, std::pair<QString, std::optional<QString>>> m_sessions; // session -> item, episode
    int m_nextSession = 1;
};

} // namespace Demo
