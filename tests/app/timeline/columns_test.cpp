/*
 * Checks the timeline's column painter against a slow reference that decides each pixel on its
 * own, and checks how a scaled rectangle is cut to a bitmap. The first test fills the view's
 * column buffers with random spans, lets the view and the reference draw those same buffers into
 * two equally cleared images, and compares the bytes. The second test needs no view, since the
 * rectangle comes from a static function.
 */
#include "app/timeline/TimelineView.h"
#include "tests/support/processor_maker.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

using vm_app::TimelineView;

/** The column writer's meaning, pixel by pixel: column i shows its span colour on rows
    max(0, start) up to min(start + length, H), its background elsewhere. */
void referenceColumns (juce::Image& image, const TimelineView::ColumnBuffers& b, int x, int y, int W, int H)
{
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    for (int i = 0; i < W; ++i)
        for (int r = 0; r < H; ++r)
        {
            const auto c = static_cast<std::size_t> (i);
            // With start -4, length 10 and H 5 the span covers rows 0 to 4. A length of 0, or a
            // start of H or more, leaves the whole column in its background.
            const bool inSpan = r >= std::max (0, b.spanStart[c]) && r < std::min (b.spanStart[c] + b.spanLength[c], H);
            const auto pixel = inSpan ? b.spanColour[c] : b.background[c];
            const int px = x + i, py = y + r;
            // Clipping drops pixels without shifting the buffers: at x = -5 the first column drawn
            // is number 5, not number 0.
            if (px < 0 || py < 0 || px >= bitmap.width || py >= bitmap.height)
                continue;
            auto* dest = bitmap.getPixelPointer (px, py);
            if (bitmap.pixelFormat == juce::Image::RGB)
                reinterpret_cast<juce::PixelRGB*> (dest)->set (pixel);
            else
                reinterpret_cast<juce::PixelARGB*> (dest)->set (pixel);
        }
}

// Both images must have the same size and format, as only a's are used. Rows are compared one by
// one because padding may follow the pixels of a line.
bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), static_cast<std::size_t> (da.width * da.pixelStride)) != 0)
            return false;
    return true;
}

TEST (TimelineColumns, WriteWhatAPixelByPixelWriterWrites)
{
    auto processor = velmora::test::make_standalone();
    TimelineView view (*processor);
    // The seed is fixed so that a failing round comes back on the next run.
    std::mt19937 random (51);
    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
        for (int round = 0; round < 40; ++round)
        {
            const int W = std::uniform_int_distribution<int> (1, 90) (random);
            const int H = std::uniform_int_distribution<int> (1, 40) (random);
            // Offsets and sizes overrun the 100 x 48 images on every side: x runs from -5 to at
            // most 20 + 90 = 110, y from -3 to at most 10 + 40 = 50.
            const int x = std::uniform_int_distribution<int> (-5, 20) (random);
            const int y = std::uniform_int_distribution<int> (-3, 10) (random);
            // A reference to the view's own buffers, so what is written here is what paintColumns
            // reads. They last across rounds, hence the resize to W each time.
            auto& b = view.columnBuffers();
            b.spanStart.resize (static_cast<std::size_t> (W));
            b.spanLength.resize (static_cast<std::size_t> (W));
            b.background.resize (static_cast<std::size_t> (W));
            b.spanColour.resize (static_cast<std::size_t> (W));
            for (std::size_t i = 0; i < static_cast<std::size_t> (W); ++i)
            {
                // Spans that start above the band, reach past its bottom, or are empty.
                b.spanStart[i] = std::uniform_int_distribution<int> (-H, H + 3) (random);
                b.spanLength[i] = std::uniform_int_distribution<int> (0, H + 5) (random);
                // Full alpha keeps the premultiplied pixel equal to the colour.
                b.background[i] = juce::Colour (0xff000000u | random()).getPixelARGB();
                b.spanColour[i] = juce::Colour (0xff000000u | random()).getPixelARGB();
            }
            // Both images start cleared, so a pixel written outside the band shows up as a
            // difference.
            juce::Image written (format, 100, 48, true, juce::SoftwareImageType());
            juce::Image expected (format, 100, 48, true, juce::SoftwareImageType());
            {
                // The inner block ends the write access before the images are compared.
                juce::Image::BitmapData bitmap (written, juce::Image::BitmapData::readWrite);
                view.paintColumns (bitmap, x, y, W, H);
            }
            referenceColumns (expected, b, x, y, W, H);
            ASSERT_TRUE (sameBytes (written, expected)) << "format " << format << ", round " << round << ": " << W << " x " << H
                                                        << " at " << x << ", " << y;
        }
}

TEST (TimelineColumns, ImageRectsStayInsideTheBitmap)
{
    const juce::Image image (juce::Image::RGB, 150, 60, true, juce::SoftwareImageType());
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    // Across, -10 x 1.5 = -15 is raised to 0 and 190 x 1.5 = 285 is cut to the width of 150.
    const auto r = TimelineView::imageRect ({ -10, 5, 200, 10 }, 1.5f, bitmap);
    EXPECT_EQ (r.x1, 0);
    EXPECT_EQ (r.x2, 150);
    EXPECT_EQ (r.y1, 8); // 7.5 rounds to even
    EXPECT_EQ (r.y2, 22); // 22.5 rounds to even
}

} // namespace
