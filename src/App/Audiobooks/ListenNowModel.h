#pragma once

#include "App/Components/FilterSortSupport.h"
#include "App/Components/HomeRowsModel.h"
#include "App/Components/ScreenController.h"
#include "Base/Model/Library.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AudiobookshelfClient;

namespace Platform {
class UserDefaults;
} // namespace Platform

namespace App {

// What one load of the home tab brings.
struct AudiobookHomeAnswer {
    QList<AudiobookHomeRow> audiobookRows;
    QList<AuthorHomeRow> authorRows;
    QList<AudiobookPtr> downloaded;
};

// The home tab of an audiobook library: the server's personalized rows of the library (its "book"
// rows, and its "authors" rows), with the audiobooks downloaded to this computer as a row of
// their own after the book rows.
//
// What is shown follows two settings, read again whenever the defaults change: "disableDiscoverRow"
// leaves out the book row whose id is exactly "discover", and "showAuthorsRow" adds the author
// rows after the downloaded row. A load reads the downloads from the store (a failure there leaves
// the row out) and asks the server for the rows of the library id it holds when it starts. An
// answer without a row to show is the empty state, and a failed load the error view with a retry
// (the base's rules); a setting that leaves no row, or brings one back, moves between the empty
// state and the rows at once.
class ListenNowModel : public ScreenLoad<AudiobookHomeAnswer> {
    Q_OBJECT
    QML_ELEMENT
    // The active library, read when a load starts; another one starts the tab over.
    Q_PROPERTY(QString libraryId READ libraryId WRITE setLibraryId NOTIFY libraryIdChanged)
    // The rows shown, in order: kinds "audiobooks" (the server's and the "downloaded" row) and
    // "authors".
    Q_PROPERTY(HomeRowsModel *rows READ rows CONSTANT)

public:
    // The title of the row of downloaded audiobooks, shown as it stands, and its row id.
    static constexpr const char *downloadedTitle = "Downloaded";
    static constexpr const char *downloadedRowId = "downloaded";

    // From the shared client and defaults.
    explicit ListenNowModel(QObject *parent = nullptr);
    ListenNowModel(AudiobookshelfClient &client, Platform::UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] QString libraryId() const { return m_libraryId; }
    void setLibraryId(const QString &libraryId);
    [[nodiscard]] HomeRowsModel *rows() const { return m_rows; }

Q_SIGNALS:
    void libraryIdChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(AudiobookHomeAnswer &&answer) override;

private:
    // Shows the rows held under the settings as they are now; whether any row is shown.
    bool showRows();

    AudiobookshelfClient &m_client;
    Platform::UserDefaults &m_defaults;
    QString m_libraryId;
    AudiobookHomeAnswer m_shown;
    HomeRowsModel *m_rows;
};

} // namespace App
