/*
 * Weighs a colour's red, green and blue into one brightness and compares that with the threshold
 * the caller gives.
 */
#include "App/Components/HeaderChrome.h"

namespace App {

bool HeaderChrome::isLight(const QColor &color, float threshold)
{
    if (!color.isValid())
        return false;
    const QColor rgb = color.toRgb();
    const double brightness = (double(rgb.redF()) * 299 + double(rgb.greenF()) * 587 + double(rgb.blueF()) * 114) / 1000;
    return float(brightness) > threshold;
}

} // namespace App
