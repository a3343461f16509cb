/*
 * Shrinks an image, then walks its border once, counting pixels and summing their channels per
 * coarse colour group. The fullest group is averaged, so the result is a mean of real pixels and
 * not a rounded group colour.
 */
#include "App/Components/ImageColorAnalyser.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace App {

QImage ImageColorAnalyser::scaledForAnalysis(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage scaled = image.width() >= image.height()
        ? image.scaledToWidth(analysedSide, Qt::SmoothTransformation)
        : image.scaledToHeight(analysedSide, Qt::SmoothTransformation);
    return scaled.convertToFormat(QImage::Format_ARGB32);
}

std::optional<QColor> ImageColorAnalyser::backgroundColor(const QImage &image)
{
    const QImage scaled = scaledForAnalysis(image);
    if (scaled.isNull())
        return std::nullopt;
    const int width = scaled.width();
    const int height = scaled.height();
    // A 100 by 60 copy gets a band of 3 pixels; at 100 by 5 the quotient 0.25 rounds to 0 and is
    // raised to 1.
    const int band = std::max(1, int(std::lround(std::min(width, height) / 20.0)));

    struct Group {
        int count = 0;
        int order = 0; // when the group was first seen
        qint64 red = 0;
        qint64 green = 0;
        qint64 blue = 0;
    };
    std::array<Group, 4096> groups{};
    int seen = 0;
    for (int y = 0; y < height; ++y) {
        // Reading a line as QRgb relies on the ARGB32 format that scaledForAnalysis converts to.
        const auto *line = reinterpret_cast<const QRgb *>(scaled.constScanLine(y));
        const bool edgeRow = y < band || y >= height - band;
        for (int x = 0; x < width; ++x) {
            if (!edgeRow && x >= band && x < width - band)
                x = width - band; // skip the inside of the row
            const QRgb pixel = line[x];
            if (qAlpha(pixel) < 128)
                continue;
            // The top four bits of each channel form a 12-bit index below 4096: red 255, green
            // 128, blue 16 give 15, 8, 1 and index 3969.
            Group &group = groups[size_t((qRed(pixel) >> 4) << 8 | (qGreen(pixel) >> 4) << 4 | qBlue(pixel) >> 4)];
            if (group.count++ == 0)
                group.order = seen++;
            group.red += qRed(pixel);
            group.green += qGreen(pixel);
            group.blue += qBlue(pixel);
        }
    }
    const Group *best = nullptr;
    for (const Group &group : groups) {
        if (group.count == 0)
            continue;
        // The array runs in colour order, so a tie needs the stored order to find the group seen
        // first.
        if (!best || group.count > best->count || (group.count == best->count && group.order < best->order))
            best = &group;
    }
    if (!best)
        return std::nullopt;
    const auto mean = [best](qint64 sum) { return int(std::lround(double(sum) / best->count)); };
    return QColor(mean(best->red), mean(best->green), mean(best->blue));
}

} // namespace App
