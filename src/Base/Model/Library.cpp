/*
 * Stores the id of the last active library in the user defaults and reads it back, and supplies
 * the notification name and a sample library.
 */
#include "Base/Model/Library.h"

#include "Platform/UserDefaults.h"

namespace {
// Shared by writer and reader; changing it would leave an already stored id unread.
const QString lastActiveLibraryKey = QStringLiteral("lastActiveLibraryId");
} // namespace

void Library::setAsLastActiveLibrary() const
{
    Platform::UserDefaults::standard().setString(lastActiveLibraryKey, id);
}

std::optional<QString> Library::getLastActiveLibraryId()
{
    return Platform::UserDefaults::standard().string(lastActiveLibraryKey);
}

const QString &Library::libraryChangedNotification()
{
    static const QString name = QStringLiteral("io.qvb.library.changed");
    return name;
}

Library Library::preview()
{
    return Library{QStringLiteral("lib_preview"), QStringLiteral("Audiobooks"), MediaType::audiobooks, 1};
}
