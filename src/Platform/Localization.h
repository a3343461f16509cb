#pragma once

#include <QLocale>

class QCoreApplication;

namespace Platform {

// The app's string table: every text shown to users is a dotted key looked up with Qt's id-based
// translation (qtTrId in C++, qsTrId in QML). The English table is always installed as the
// fallback; a table for the given locale, when the app ships one, is searched first. A key with no
// entry in any table shows as the key itself. The tables of an installed program
// (<prefix>/share/hearthlark/translations) are looked for before the built-in ones.
struct Localization {
    static void install(QCoreApplication &app, const QLocale &locale = QLocale());
};

} // namespace Platform
