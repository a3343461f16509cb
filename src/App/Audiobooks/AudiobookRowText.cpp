/*
 * Builds the two short texts of a row, leaving out whatever is absent or not a usable number.
 */
#include "App/Audiobooks/AudiobookRowText.h"

#include "Base/Model/DurationFormatting.h"

#include <cmath>

namespace App {

QString AudiobookRowText::caption(const ItemHandle &audiobook)
{
    QStringList parts;
    if (audiobook.hasAuthor())
        parts.append(audiobook.author());
    if (!audiobook.released().isEmpty())
        parts.append(audiobook.released());
    return parts.join(QStringLiteral(" \u2022 "));
}

QString AudiobookRowText::timeText(bool hasProgress, double remainingTime, double duration)
{
    if (hasProgress) {
        // Checked before the clamp, since std::max(0.0, NaN) gives 0.0 and would read as "100%";
        // -3 also clamps to 0 and does read so.
        if (!std::isfinite(remainingTime))
            return {};
        const double left = std::max(0.0, remainingTime);
        return left <= 5 ? QStringLiteral("100%") : formatDurationShort(left, false, true);
    }
    if (!std::isfinite(duration) || duration < 0)
        return {};
    return formatDurationShort(duration, false, true);
}

} // namespace App
