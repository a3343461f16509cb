#pragma once

#include "Base/Model/ItemHandle.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace App {

// The texts of an audiobook row, for QML as the singleton `AudiobookRowText`.
class AudiobookRowText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The caption line: the author and the release year, the present ones joined by " • "; empty
    // without either.
    [[nodiscard]] Q_INVOKABLE static QString caption(const ItemHandle &audiobook);

    // The time beside the play button. With listening progress, the time left (a time left that is
    // negative counts as none): "100%" within the last 5 seconds, else the short duration text with
    // "time left". Without progress, the same text of the whole duration. A time that is not a
    // finite number of seconds, or a negative duration, gives no text.
    [[nodiscard]] Q_INVOKABLE static QString timeText(bool hasProgress, double remainingTime, double duration);
};

} // namespace App
