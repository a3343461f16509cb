#pragma once

#include "Offline/OfflineTrack.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>

// Where the files of downloaded items lie: the documents folder ("Documents" inside the app's XDG
// data folder, apart from the store), covers in its "images" folder (the item id followed by
// ".png"), audio in "tracks" (the track record's id, ".", its file extension as stored). Ids and
// extensions come from the server: each must be a plain file name ([A-Za-z0-9._-], not "." or
// "..", bounded length) before it is used in a path.
//
// Pure path building, safe from any thread: nothing here reads, checks or makes a file. The
// download manager makes the folders and the files.
class DocumentsFolder {
public:
    // Learns the folder on first use.
    static const DocumentsFolder &shared();

    // The folder's path without a trailing separator; empty when the app has no data folder.
    [[nodiscard]] const QString &path() const { return m_path; }
    // The folder as a file URL, with a trailing separator.
    [[nodiscard]] const QUrl &url() const { return m_url; }

    // Whether a text from the server may be used as an id or an extension in a file name.
    [[nodiscard]] static bool isSafeId(const QString &id);
    [[nodiscard]] static bool isSafeExtension(const QString &extension);

    // The file need not exist. An unsafe id or extension gives an empty URL.
    [[nodiscard]] QUrl coverURL(const QString &itemId) const;
    [[nodiscard]] QUrl trackURL(const OfflineTrack &track) const;
    // The same for a track record's id and extension before the record exists.
    [[nodiscard]] QUrl trackURL(const QString &trackId, const QString &fileExtension) const;

private:
    DocumentsFolder();

    QString m_path;
    QUrl m_url;
    // Listings ask for the same covers again and again; a URL is dear to build.
    mutable QMutex m_coverMutex;
    mutable QHash<QString, QUrl> m_coverURLs;
};
