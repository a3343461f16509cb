// The demo audiobook library beyond its first two books: thirteen more, by five authors, two series
// of several books and one of a single book, a book without author, year or cover, and some
// listening progress; and what the server answers about them: the items (also those of one
// series), the personalized home rows, the series, the authors (one with the author's books) and
// their images, and the first-hit searches that find an author's or a series' id by name.

#include "DemoLibrary.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using TestSupport::FakeResponse;
using TestSupport::RecordedRequest;

namespace Demo {

namespace {

// Times in this file are in milliseconds, so this is 86,400,000. It is a double because it is
// multiplied by fractional day counts and taken from a double timestamp.
constexpr double day = 24 * 3600 * 1000.0;

// What every book beyond the first two says: one speech file serves them all.
const QString sampleText = QStringLiteral("A sample chapter from the demo library. The story goes on in the full book.");

// A QJsonDocument holds only an object or an array. An array goes through as it is (the home rows
// need this); a value that is neither would come out as an empty object.
FakeResponse json(const QJsonValue &value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return FakeResponse::json(document.toJson(QJsonDocument::Compact));
}

// Turns a name into the tail of an id: lower case, with each run of other characters reduced to
// one dash, so "The Keeper's Daughter" gives "the-keeper-s-daughter". Letters outside ASCII stay.
// Names that differ only in case or punctuation give the same slug, so they would share an id.
QString slug(const QString &name)
{
    QString out;
    for (const QChar c : name.toLower()) {
        if (c.isLetterOrNumber())
            out += c;
        else if (!out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
    // A name that ends in punctuation has left a dash at the end; it is dropped so that
    // "Windfall!" and "Windfall" give the same slug.
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out;
}

// One row of the table in addCatalogue, as UTF-8 literals that are turned into QStrings there. The
// rows are filled by position, so a change in the order of the fields must be made in the rows
// too.
struct Entry {
    const char *title;
    const char *author;
    const char *narrator;
    const char *year;
    const char *genre;
    const char *series;   // "" for none
    // Read only when series is not empty. Kept as text, but seriesJson sorts by its integer value,
    // so it should be a whole number.
    const char *sequence;
    // Taken from the current time to give the book's addedAt; a smaller number puts the book
    // nearer the front of the newest rows.
    double daysAgo;
    bool hasCover;
    const char *description;
};

// The authors, in the order the server lists them, and whether each has an image.
const std::pair<const char *, bool> authors[] = {
    {"Mara Quill", true}, {"Ivo Brandt", false}, {"Lotte Fenn", true}, {"Odile Marchetti", false}, {"Samir Okafor", true},
};

// What the authors page says about an author, by name.
const std::pair<const char *, const char *> authorDescriptions[] = {
    {"Mara Quill", "Mara Quill grew up on the northern coast and writes about the people who keep it: "
                   "lighthouse keepers, ferry pilots and the families who wait for them. Her books are "
                   "read aloud in the long evenings of the fishing towns she describes, and she still "
                   "answers every letter her readers send."},
};

} // namespace

// The id is worked out from the name whenever it is needed and is not stored: "Coastal Nights"
// gives "series-coastal-nights". Lookups go the other way by computing the id of each known name
// and comparing, so renaming a series changes its id.
QString DemoLibrary::seriesIdOf(const QString &name)
{
    return QStringLiteral("series-") + slug(name);
}

// Works like seriesIdOf, and also names the portrait file in makeArtwork. An empty author gives
// "author-", which matches nobody in the authors table.
QString DemoLibrary::authorIdOf(const QString &name)
{
    return QStringLiteral("author-") + slug(name);
}

// Appends to m_books and then records progress, in that order, because the progress is looked up
// among the books by title. It does not clear the list first, so a second call would add the same
// books again. The argument is the current time in milliseconds.
void DemoLibrary::addCatalogue(double now)
{
    static const Entry entries[] = {
        {"The Harbour Bell", "Mara Quill", "Tom Ashby", "2022", "Fiction", "Coastal Nights", "2", 30, true,
         "The bell in the harbour rings on a windless night."},
        {"Salt and Signal", "Mara Quill", "Tom Ashby", "2022", "Fiction", "Coastal Nights", "3", 25, true,
         "A radio operator hears a voice she knows."},
        {"The Last Buoy", "Mara Quill", "Tom Ashby", "2023", "Fiction", "Coastal Nights", "4", 20, true,
         "The last buoy before open sea goes dark."},
        {"Fog over Wren Point", "Mara Quill", "Tom Ashby", "2023", "Fiction", "Coastal Nights", "5", 12, true,
         "A winter of fog, and a lighthouse that will not stay lit."},
        {"The Keeper's Daughter", "Mara Quill", "Jo Hale", "2024", "Fiction", "Coastal Nights", "6", 2, true,
         "The keeper's daughter takes over the lamp."},
        {"Windfall", "Lotte Fenn", "Ruth Ellery", "2018", "Fiction", "The Orchard Cycle", "1", 60, true,
         "A storm brings down half an orchard, and a family decides what to plant."},
        {"Grafting Season", "Lotte Fenn", "Ruth Ellery", "2020", "Fiction", "The Orchard Cycle", "2", 45, true,
         "Spring in the orchard, and old trees given new branches."},
        {"Beekeeping for the Impatient", "Lotte Fenn", "", "2021", "Nonfiction", "", "", 40, true,
         "Everything about bees that fits into one afternoon."},
        {"An Atlas of Small Rivers", "Ivo Brandt", "", "2016", "Essay", "", "", 90, true,
         "Walks along the small rivers of one county, from source to mouth."},
        {"The Clockmaker's Apprentice", "Odile Marchetti", "Ruth Ellery", "2012", "Fiction", "", "", 75, true,
         "An apprentice learns that every clock keeps a secret."},
        {"Night Train to Almora", "Samir Okafor", "Samir Okafor", "2019", "Travel", "Small Hours", "1", 50, true,
         "A night on a slow train through the hills."},
        {"The Quiet Hills", "Samir Okafor", "Samir Okafor", "2015", "Travel", "", "", 120, true,
         "A summer of walking in the quiet hills."},
        {"Letters from the Valley", "", "", "", "Letters", "", "", 100, false,
         "Letters found in a valley farmhouse, read aloud."},
    };
    // Gives the thirteen tracks the numbers 5001 to 5013. A track is looked up by item and ino, so
    // the numbers must differ within a book; here they differ across the whole table.
    int ino = 5001;
    for (const Entry &entry : entries) {
        Book book;
        book.title = QString::fromUtf8(entry.title);
        // The id comes from the title alone, so titles must stay unique. It is also the key of the
        // book's progress and the name of its cover file.
        book.id = QStringLiteral("book-") + slug(book.title);
        book.author = QString::fromUtf8(entry.author);
        book.narrator = QString::fromUtf8(entry.narrator);
        book.year = QString::fromUtf8(entry.year);
        book.genre = QString::fromUtf8(entry.genre);
        // Tests the first character, so "" leaves the optional unset. Later code asks only whether
        // a series is set and does not check for an empty name.
        if (*entry.series)
            book.series = std::pair(QString::fromUtf8(entry.series), QString::fromUtf8(entry.sequence));
        // With 30 days this is now minus 2,592,000,000.
        book.addedAt = now - entry.daysAgo * day;
        book.hasCover = entry.hasCover;
        book.description = QStringLiteral("<p>%1</p>").arg(QString::fromUtf8(entry.description));
        // The values follow the order of Track's fields: ino, title, text, duration, file. The
        // file is left empty at this point.
        book.tracks = {{QString::number(ino++), book.title, sampleText, 20, {}}};
        // The two chapters meet at 10 and end at 20, the duration of the track above; change them
        // together.
        book.chapters = {{0, 10, QStringLiteral("Opening")}, {10, 20, QStringLiteral("Closing")}};
        m_books.append(book);
    }
    // Two books under way and two finished: the continue-listening and listen-again rows.
    const auto progress = [this, now](const QString &title, double currentTime, bool finished, double hoursAgo) {
        // A title that matches no book records nothing and gives no error, so the titles in the
        // calls below must be spelled exactly as in the table.
        for (const Book &book : std::as_const(m_books)) {
            if (book.title != title)
                continue;
            // An unfinished book passes no value instead of false, so recordProgress is not told
            // either way.
            recordProgress(book.id, std::nullopt, currentTime, book.tracks.first().duration,
                           finished ? std::optional(true) : std::nullopt);
            // Written after recordProgress so that this made-up time is the one that stays. The
            // home rows sort by it, and the times below would otherwise not give a fixed order.
            // The key is the plain book id, as there is no episode.
            m_progress[book.id].insert("lastUpdate", now - hoursAgo * 3600 * 1000);
        }
    };
    // The hours decide the order in the rows: The Harbour Bell (2) comes before Windfall (30), and
    // Salt and Signal (50) before The Quiet Hills (80). The unfinished positions must be above 0,
    // or the books would not count as under way.
    progress(QStringLiteral("The Harbour Bell"), 8, false, 2);
    progress(QStringLiteral("Windfall"), 14, false, 30);
    progress(QStringLiteral("Salt and Signal"), 20, true, 50);
    progress(QStringLiteral("The Quiet Hills"), 20, true, 80);
}

void DemoLibrary::makeArtwork(const QString &folder)
{
    // Drawing text needs a QGuiApplication. Under a plain QCoreApplication, or with no application
    // object, nothing is drawn: the cover paths stay as they were and m_authorImages gets no
    // entries, so requests for author images get a 404.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QDir dir(folder);
    int hue = 28;
    for (Book &book : m_books) {
        if (!book.hasCover)
            continue;
        book.cover = dir.filePath(book.id + QStringLiteral(".png"));
        makeCover(book.cover, book.title, book.author, hue);
        // Steps round the colour circle: 28, 75, 122 and so on, with 357 followed by 44. As 47 and
        // 360 share no factor, a hue comes back only after 360 covers. Books without a cover use
        // up no step.
        hue = (hue + 47) % 360;
    }
    // Round portraits: the initials on a coloured ground.
    int authorHue = 200;
    for (const auto &[name, hasImage] : authors) {
        // Advanced before the image check, so an author's hue depends only on the place in the
        // table: Mara Quill gets 271, Lotte Fenn 53 and Samir Okafor 195. Giving another author an
        // image does not recolour the rest.
        authorHue = (authorHue + 71) % 360;
        if (!hasImage)
            continue;
        const QString author = QString::fromUtf8(name);
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(authorHue, 90, 200));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor::fromHsv(authorHue, 140, 150));
        painter.setPen(Qt::NoPen);
        // The centre lies below the 400-pixel image, so only the top of the circle shows, from y
        // 280 down, as shoulders. The head drawn next spans y 70 to 260.
        painter.drawEllipse(QPointF(200, 470), 190, 190);
        painter.drawEllipse(QPointF(200, 165), 95, 95);
        painter.setPen(Qt::white);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(72);
        font.setBold(true);
        painter.setFont(font);
        QString initials;
        for (const QString &part : author.split(QLatin1Char(' ')))
            initials += part.left(1);
        // The rectangle runs from y 105 to 225, so its middle, 165, is the centre of the head.
        // "Mara Quill" is drawn as "MQ".
        painter.drawText(QRect(0, 105, 400, 120), Qt::AlignCenter, initials);
        // The painter must let go of the image before it is saved.
        painter.end();
        const QString path = dir.filePath(authorIdOf(author) + QStringLiteral(".png"));
        // Only a portrait that was really written is entered, so the image route does not point to
        // a file that failed to save.
        if (image.save(path, "PNG"))
            m_authorImages.insert(author, path);
    }
}

// Returns no value for a request it does not handle, so that the caller can answer it otherwise; a
// 404 means that the path belongs here but the id is unknown. The path parts are matched from
// index 1 on, and the order of the checks matters, since the search with a limit must be tested
// before the plain search.
std::optional<FakeResponse> DemoLibrary::answerAudiobooks(const RecordedRequest &request, const QStringList &path)
{
    // A HEAD request is matched like a GET, so it reaches the same answers.
    const QByteArray method = request.method == "HEAD" ? QByteArray("GET") : request.method;
    if (method != "GET")
        return std::nullopt;
    const QString libraryId = QString::fromLatin1(audiobookLibraryId);
    // Counts the author's books by exact name at each request, so numBooks follows m_books. The
    // imagePath depends on the flag passed in, not on whether a portrait was drawn.
    const auto authorJson = [this, &libraryId](const QString &name, bool hasImage) {
        int books = 0;
        for (const Book &b : std::as_const(m_books))
            books += b.author == name ? 1 : 0;
        const QString id = authorIdOf(name);
        // A default QJsonValue is null, which is what an author without an entry in
        // authorDescriptions gets.
        QJsonValue description;
        for (const auto &[author, text] : authorDescriptions)
            if (name == QString::fromUtf8(author))
                description = QString::fromUtf8(text);
        return QJsonObject{{"id", id}, {"asin", QJsonValue()}, {"name", name}, {"description", description},
                           {"imagePath", hasImage ? QJsonValue(QStringLiteral("/demo/") + id + QStringLiteral(".jpg")) : QJsonValue()},
                           {"libraryId", libraryId}, {"addedAt", 0}, {"updatedAt", 0}, {"numBooks", books}};
    };
    // Takes a test on a Book and returns the matching books in the order of m_books, in the short
    // item form.
    const auto booksWhere = [this](const auto &keep) {
        QJsonArray out;
        for (const Book &b : std::as_const(m_books))
            if (keep(b))
                out.append(bookItem(b, false));
        return out;
    };
    // Builds a series from the books that name it, as series are not stored on their own. The
    // pointers refer into m_books, which must not change while they are in use.
    const auto seriesJson = [&](const QString &name, bool withBooks) {
        QList<const Book *> books;
        for (const Book &b : std::as_const(m_books))
            if (b.series && b.series->first == name)
                books.append(&b);
        // Compares the sequences as numbers, because as text "10" would come before "2". Text that
        // is not a whole number counts as 0 and sorts first.
        std::sort(books.begin(), books.end(),
                  [](const Book *a, const Book *b) { return a->series->second.toInt() < b->series->second.toInt(); });
        QJsonObject series{{"id", seriesIdOf(name)}, {"name", name}, {"nameIgnorePrefix", name},
                           {"description", QJsonValue()}, {"addedAt", 0}, {"updatedAt", 0}, {"libraryId", libraryId}};
        // Without books the key is left out altogether, not sent as an empty array.
        if (withBooks) {
            QJsonArray items;
            for (const Book *b : books)
                items.append(bookItem(*b, false));
            series.insert("books", items);
        }
        return series;
    };
    // Lists each series once, in plain string order, with no skipping of articles: "The Orchard
    // Cycle" sorts under T, after "Small Hours".
    const auto seriesNames = [this] {
        QStringList names;
        for (const Book &b : std::as_const(m_books))
            if (b.series && !names.contains(b.series->first))
                names.append(b.series->first);
        names.sort();
        return names;
    };

    // An author's image.
    if (path.size() == 4 && path.at(1) == QLatin1String("authors") && path.at(3) == QLatin1String("image")) {
        // The map is keyed by name while the request carries an id, so each name's id is computed
        // and compared.
        for (auto it = m_authorImages.cbegin(); it != m_authorImages.cend(); ++it)
            if (authorIdOf(it.key()) == path.at(2))
                return FakeResponse::file(it.value(), "image/png");
        return FakeResponse::text("Not Found", 404);
    }
    // An author with the author's books (and series, which the app does not read).
    if (path.size() == 3 && path.at(1) == QLatin1String("authors")) {
        // Searches the authors table, not the books, so a listed author without books would still
        // get an answer, with an empty libraryItems.
        for (const auto &[name, hasImage] : authors) {
            const QString author = QString::fromUtf8(name);
            if (authorIdOf(author) != path.at(2))
                continue;
            QJsonObject answer = authorJson(author, hasImage);
            answer.insert("libraryItems", booksWhere([&author](const Book &b) { return b.author == author; }));
            answer.insert("series", QJsonArray());
            return json(answer);
        }
        return FakeResponse::text("Not Found", 404);
    }
    // The length is tested first, which makes the at() calls here and the at(3) below valid.
    // Another library's id gives no value, leaving the request to the caller.
    if (path.size() < 4 || path.at(1) != QLatin1String("libraries") || path.at(2) != libraryId)
        return std::nullopt;
    const QString what = path.at(3);

    // The first-hit search by which the app finds an author's or a series' id from a name: the
    // authors and series whose name holds the text.
    if (what == QLatin1String("search") && path.size() == 4 && request.queryValue(QStringLiteral("limit"))) {
        // What selects this branch is that a limit is present; its value is not read. An empty
        // text must be ruled out below because every string contains the empty string, and it
        // would otherwise hit every author and series.
        const QString query = request.queryValue(QStringLiteral("q")).value_or(QString());
        QJsonArray authorHits;
        for (const auto &[name, hasImage] : authors)
            if (!query.isEmpty() && QString::fromUtf8(name).contains(query, Qt::CaseInsensitive))
                authorHits.append(authorJson(QString::fromUtf8(name), hasImage));
        QJsonArray seriesHits;
        for (const QString &name : seriesNames()) {
            if (query.isEmpty() || !name.contains(query, Qt::CaseInsensitive))
                continue;
            QJsonObject series = seriesJson(name, true);
            // seriesJson puts the books inside the series, but a search hit carries them beside
            // it, so they are taken out and added again one level up.
            const QJsonValue books = series.take("books");
            seriesHits.append(QJsonObject{{"series", series}, {"books", books}});
        }
        return json(QJsonObject{{"book", QJsonArray()}, {"podcast", QJsonArray()}, {"narrators", QJsonArray()},
                                {"tags", QJsonArray()}, {"genres", QJsonArray()}, {"series", seriesHits},
                                {"authors", authorHits}});
    }

    if (what == QLatin1String("items") && path.size() == 4) {
        // The books of one series: "series." and the series id in base64.
        const QString filter = request.queryValue(QStringLiteral("filter")).value_or(QString());
        if (filter.startsWith(QLatin1String("series."))) {
            // Skips the seven characters of "series." and decodes the rest to an id such as
            // "series-small-hours". An unknown id gives an empty list, not a 404.
            const QString seriesId = QString::fromUtf8(QByteArray::fromBase64(filter.mid(7).toLatin1()));
            const QJsonArray books = booksWhere([&seriesId](const Book &b) { return b.series && seriesIdOf(b.series->first) == seriesId; });
            return json(QJsonObject{{"results", books}, {"total", books.size()}, {"limit", 100}, {"page", 0}});
        }
        // Reached without a filter and also with one of another kind, which is ignored: both get
        // the whole library.
        const QJsonArray books = booksWhere([](const Book &) { return true; });
        return json(QJsonObject{{"results", books}, {"total", books.size()}});
    }

    // Search: books by title or author, series and authors by name.
    if (what == QLatin1String("search") && path.size() == 4) {
        // Only searches without a limit come this far. Unlike the search above, an empty or absent
        // text is let through and matches every book, series and author.
        const QString query = request.queryValue(QStringLiteral("q")).value_or(QString());
        QJsonArray bookHits;
        for (const Book &b : std::as_const(m_books))
            if (b.title.contains(query, Qt::CaseInsensitive) || b.author.contains(query, Qt::CaseInsensitive))
                bookHits.append(QJsonObject{{"libraryItem", bookItem(b, true)}, {"matchKey", "title"}, {"matchText", b.title}});
        QJsonArray seriesHits;
        for (const QString &name : seriesNames()) {
            if (!name.contains(query, Qt::CaseInsensitive))
                continue;
            QJsonObject series = seriesJson(name, true);
            const QJsonValue books = series.take("books");
            seriesHits.append(QJsonObject{{"series", series}, {"books", books}});
        }
        QJsonArray authorHits;
        for (const auto &[name, hasImage] : authors)
            if (QString::fromUtf8(name).contains(query, Qt::CaseInsensitive))
                authorHits.append(authorJson(QString::fromUtf8(name), hasImage));
        return json(QJsonObject{{"book", bookHits}, {"podcast", QJsonArray()}, {"series", seriesHits},
                                {"authors", authorHits}, {"tags", QJsonArray()}});
    }
    if (what == QLatin1String("series") && path.size() == 4) {
        QJsonArray results;
        for (const QString &name : seriesNames())
            results.append(seriesJson(name, true));
        // The limit and page are fixed values; the whole list is sent at once, so total is simply
        // its length.
        return json(QJsonObject{{"results", results}, {"total", results.size()}, {"limit", 10000}, {"page", 0}});
    }
    if (what == QLatin1String("series") && path.size() == 5) {
        // Answers with the series alone. Its books can be had from the items listing with a series
        // filter.
        for (const QString &name : seriesNames())
            if (seriesIdOf(name) == path.at(4))
                return json(seriesJson(name, false));
        return FakeResponse::text("Not Found", 404);
    }

    if (what == QLatin1String("authors") && path.size() == 4) {
        QJsonArray list;
        for (const auto &[name, hasImage] : authors)
            list.append(authorJson(QString::fromUtf8(name), hasImage));
        return json(QJsonObject{{"authors", list}});
    }

    if (what == QLatin1String("personalized") && path.size() == 4) {
        // As the server builds them: books under way (latest first), the newest books, books not
        // started yet, the newest series (a row type the app does not show), finished books and
        // the newest authors; rows without entries are left out.
        QList<std::pair<double, QString>> underWay;
        QList<std::pair<double, QString>> finished;
        // The progress map also holds podcast episodes, whose keys contain a slash. These are
        // skipped, and so are ids that are not books here; itemsOf below relies on that when it
        // dereferences book().
        for (auto it = m_progress.cbegin(); it != m_progress.cend(); ++it) {
            if (it.key().contains(QLatin1Char('/')) || !book(it.key()))
                continue;
            const double updated = it->value("lastUpdate").toDouble();
            // An entry that is neither finished nor past position 0 goes into neither row. It
            // still counts as started for the discover row, which looks only at whether an entry
            // exists.
            if (it->value("isFinished").toBool())
                finished.append({updated, it.key()});
            else if (it->value("currentTime").toDouble() > 0)
                underWay.append({updated, it.key()});
        }
        // Takes the list by value, so it sorts a copy and leaves the caller's list as it was.
        const auto latestFirst = [](QList<std::pair<double, QString>> list) {
            std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
            return list;
        };
        const auto itemsOf = [this](const QList<std::pair<double, QString>> &list) {
            QJsonArray out;
            for (const auto &entry : list)
                out.append(bookItem(*book(entry.second), false));
            return out;
        };
        QList<const Book *> newest;
        for (const Book &b : std::as_const(m_books))
            newest.append(&b);
        std::sort(newest.begin(), newest.end(), [](const Book *a, const Book *b) { return a->addedAt > b->addedAt; });
        // Discover: books not started, past the four newest.
        QJsonArray recent;
        QJsonArray discover;
        // One pass fills both rows, each up to ten books. The fifth to tenth newest books can
        // appear in both, while a book with progress, such as Windfall, is kept out of discover.
        for (qsizetype i = 0; i < newest.size(); ++i) {
            if (recent.size() < 10)
                recent.append(bookItem(*newest.at(i), false));
            if (i >= 4 && !m_progress.contains(newest.at(i)->id) && discover.size() < 10)
                discover.append(bookItem(*newest.at(i), false));
        }
        QJsonArray series;
        for (const QString &name : seriesNames())
            series.append(seriesJson(name, true));
        QJsonArray newestAuthors;
        for (const auto &[name, hasImage] : authors)
            newestAuthors.append(authorJson(QString::fromUtf8(name), hasImage));

        QJsonArray rows;
        // The total is the number of entries sent, so for the capped rows it is at most ten and
        // not the number of books that would qualify.
        const auto row = [&rows](const char *id, const char *label, const char *type, const QJsonArray &entities) {
            if (!entities.isEmpty())
                rows.append(QJsonObject{{"id", id}, {"label", label}, {"labelStringKey", QJsonValue()}, {"type", type},
                                        {"entities", entities}, {"total", entities.size()}});
        };
        // The order of these calls is the order of the rows in the answer.
        row("continue-listening", "Continue Listening", "book", itemsOf(latestFirst(underWay)));
        row("recently-added", "Recently Added", "book", recent);
        row("discover", "Discover", "book", discover);
        row("recent-series", "Recent Series", "series", series);
        row("listen-again", "Listen Again", "book", itemsOf(latestFirst(finished)));
        row("newest-authors", "Newest Authors", "authors", newestAuthors);
        return json(rows);
    }
    // Reached for paths under this library that no branch above took, such as an unknown part or a
    // longer path.
    return std::nullopt;
}

} // namespace Demo
