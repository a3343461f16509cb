#pragma once

#include <QColor>
#include <QImage>

#include <optional>

namespace App {

// Finds the background colour of a cover, for the headers of the podcast and episode pages that
// take their colour from it. Plain computation on a QImage, safe on any thread.
//
// The image is first scaled so that its longer side measures `analysedSide` pixels. The
// background is what fills the image's border: the pixels of a band along the four edges (a
// twentieth of the shorter side, at least one pixel) are grouped by colour (16 levels a channel),
// and the largest group wins; its colour is the mean of its pixels. Pixels that are mostly
// transparent do not count. Ties go to the group that came first, reading the band row by row.
class ImageColorAnalyser {
public:
    static constexpr int analysedSide = 100;

    // None for a null image or one whose border is all transparent.
    [[nodiscard]] static std::optional<QColor> backgroundColor(const QImage &image);
    // The copy the analysis works on: the longer side `analysedSide` pixels, 32-bit ARGB.
    [[nodiscard]] static QImage scaledForAnalysis(const QImage &image);
};

} // namespace App
