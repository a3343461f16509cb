#pragma once

#include <QString>

namespace Platform {

// What the application bundle says about itself.
struct AppInfo {
    // The marketing version, e.g. "0.1.0".
    static QString version();
    // The build number.
    static QString build();
    // The application's own identifier, used for D-Bus names and folders.
    static QString identifier();
};

} // namespace Platform
