/*
 * Posts the library-changed notification for the menu; the entry it carries decides who acts on
 * it, as LibraryRoot reads "libraryId" and RootFlow reads "offline".
 */
#include "App/Shell/LibrarySwitcher.h"

#include "Base/Model/Library.h"
#include "Platform/NotificationCenter.h"

namespace App {

void LibrarySwitcher::selectLibrary(const QString &libraryId)
{
    Platform::NotificationCenter::defaultCenter().post(Library::libraryChangedNotification(), std::nullopt,
                                                       {{QStringLiteral("libraryId"), libraryId}});
}

void LibrarySwitcher::enableOffline()
{
    // The value has to stay a bool: RootFlow ignores an "offline" entry of another type.
    Platform::NotificationCenter::defaultCenter().post(Library::libraryChangedNotification(), std::nullopt,
                                                       {{QStringLiteral("offline"), true}});
}

void LibrarySwitcher::disableOffline()
{
    Platform::NotificationCenter::defaultCenter().post(Library::libraryChangedNotification(), std::nullopt,
                                                       {{QStringLiteral("offline"), false}});
}

} // namespace App
