/*
 * Builds the two kinds of answer so that each sets only its own field: a success carries an item,
 * an unsupported result at most a reason.
 */
#include "App/Integration/PlayMediaIntent.h"

namespace App {

MediaItemResolution MediaItemResolution::success(MediaItem item)
{
    MediaItemResolution result;
    result.outcome = Outcome::success;
    result.item = std::move(item);
    return result;
}

MediaItemResolution MediaItemResolution::unsupported(std::optional<UnsupportedReason> reason)
{
    MediaItemResolution result;
    result.outcome = Outcome::unsupported;
    result.reason = reason;
    return result;
}

} // namespace App
