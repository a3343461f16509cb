#pragma once

#include "Offline/OfflineTrack.h"

#include <QObject>
#include <QString>
#include <QUrl>

// Owns the files of downloads under the app's documents folder: covers in "images" (the item id
// followed by ".png"), audio in "tracks" (the track record's id, ".", its file extension).
// The documents folder is "Documents" inside the app's XDG data folder, apart from the store.
class DownloadManager : public QObject {
    Q_OBJECT
public:
    // Made on first use; learns the documents folder and creates "images" and "tracks" in it.
    // A documents folder that cannot be made stops the app.
    static DownloadManager &shared();

    [[nodiscard]] const QUrl &documentsURL() const { return m_documentsURL; }

    // Pure path building; the file need not exist. An id or extension that holds a path separator,
    // or an id that is "." or "..", gives an empty URL: no server value leads a path out of its
    // folder.
    [[nodiscard]] QUrl coverURL(const QString &itemId) const;
    [[nodiscard]] QUrl trackURL(const OfflineTrack &track) const;

    // Deletes the item's cover file; false when there was none or it could not be removed.
    bool removeCover(const QString &itemId);
    // Deletes the track's file; failures are ignored.
    void removeTrackFile(const OfflineTrack &track);

    // Creates "images" and "tracks" inside the documents folder; false when one cannot be made.
    bool createDirectories();

private:
    DownloadManager();

    QUrl m_documentsURL;
};
