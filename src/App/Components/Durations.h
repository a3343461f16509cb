#pragma once

#include "Base/Model/DurationFormatting.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace App {

// The duration formatters as the QML singleton `Durations`:
// `Durations.formatDurationShort(seconds, true, true)`.
struct DurationsForeign {
    Q_GADGET
    QML_FOREIGN(DurationFormatter)
    QML_NAMED_ELEMENT(Durations)
    QML_SINGLETON
};

} // namespace App
