/*
 * Builds the stretched views of a spectrogram and brings their results back to the song's frames.
 * The factors from view_factors drive the rest: stretch_spectrogram reads the song at i x factor,
 * map_back reads the view at i / factor, and average_views then joins views of equal length. A
 * factor of exactly 1.0 skips interpolation when mapping back, so that view keeps its values bit
 * for bit.
 */
#include "worker/inference/view_stretch.h"

#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>
#include <string>

namespace velmora
{
namespace
{

// Values lie frame after frame, so frame i starts at i x bands.
constexpr std::size_t bands = 128;

} // namespace

std::vector<double> view_factors (std::uint64_t views)
{
    if (views == 1)
        return { 1.0 };
    if (views == 3)
        return { 1.0, 0.96, 1.04 };
    throw std::invalid_argument ("An analysis has 1 or 3 views, not " + std::to_string (views) + ".");
}

bool is_view_count (std::uint64_t views) noexcept
{
    return views == 1 || views == 3;
}

// 1000 frames become 1042 at 0.96 (1041.67 rounded) and 962 at 1.04 (961.54 rounded). The floor of
// 2 also applies to 0 frames, so callers must deal with an empty song themselves.
std::uint64_t stretched_frames (std::uint64_t frames, double factor)
{
    assert (factor > 0.0);
    if (factor == 1.0)
        return frames;
    const double rounded = round_even (static_cast<double> (frames) / factor);
    return std::max<std::uint64_t> (static_cast<std::uint64_t> (rounded), 2);
}

MelSpectrogram stretch_spectrogram (const MelSpectrogram& spectrogram, double factor)
{
    const std::uint64_t n = spectrogram.frames;
    // The division comes first: once n is at most size / 128, the product n x 128 cannot wrap.
    if (n < 1 || spectrogram.values.size() / bands < n || spectrogram.values.size() != n * bands)
        throw std::invalid_argument ("stretch_spectrogram: the spectrogram holds no frames of 128 values.");

    MelSpectrogram out;
    out.frames = stretched_frames (n, factor);
    out.values.resize (out.frames * bands);
    const double last = static_cast<double> (n - 1);
    for (std::uint64_t i = 0; i < out.frames; ++i)
    {
        // Rounding the frame count up can put the last position past the end: with 1000 frames at
        // 0.96, frame 1041 would read 999.36 and is held at 999.
        const double p = std::min (static_cast<double> (i) * factor, last);
        const double e = std::floor (p);
        const double f = p - e;
        const auto e1 = static_cast<std::uint64_t> (e);
        // On the last old frame there is no next one, so both neighbours are that frame.
        const auto e2 = std::min<std::uint64_t> (e1 + 1, n - 1);
        const float* a = spectrogram.values.data() + e1 * bands;
        const float* b = spectrogram.values.data() + e2 * bands;
        float* target = out.values.data() + i * bands;
        // At factor 0.96, new frame 1 reads position 0.96: 0.04 of old frame 0 plus 0.96 of old
        // frame 1.
        for (std::size_t k = 0; k < bands; ++k)
            target[k] = static_cast<float> (static_cast<double> (a[k]) * (1.0 - f) + static_cast<double> (b[k]) * f);
    }
    return out;
}

std::vector<float> map_back (std::span<const float> values, std::uint64_t frames, double factor)
{
    if (factor == 1.0)
    {
        // A view shorter than the song stays short here; it is not padded.
        const auto count = std::min<std::uint64_t> (values.size(), frames);
        return std::vector<float> (values.begin(), values.begin() + static_cast<std::ptrdiff_t> (count));
    }
    if (values.empty())
        throw std::invalid_argument ("map_back: the view has no values.");

    std::vector<float> out (frames);
    const double last = static_cast<double> (values.size() - 1);
    for (std::uint64_t i = 0; i < frames; ++i)
    {
        // At factor 1.04, song frame 100 reads the view at 96.15, about 0.85 of value 96 and 0.15
        // of value 97.
        const double t = static_cast<double> (i) / factor;
        // The strict comparison keeps k + 1 within the view. A view of one value has last = 0, so
        // that value fills the whole result.
        if (t < last)
        {
            const double e = std::floor (t);
            const auto k = static_cast<std::size_t> (e);
            const double v0 = values[k];
            const double v1 = values[k + 1];
            out[i] = static_cast<float> ((t - e) * (v1 - v0) + v0);
        }
        else
            out[i] = values.back();
    }
    return out;
}

// The first view sets the length the others must match. Views that are all empty give an empty
// mean.
std::vector<float> average_views (const std::vector<std::vector<float>>& views)
{
    if (views.empty())
        throw std::invalid_argument ("average_views: there is no view.");
    const std::size_t length = views.front().size();
    for (const auto& view : views)
        if (view.size() != length)
            throw std::invalid_argument ("average_views: the views differ in length.");

    std::vector<float> mean (length);
    const auto count = static_cast<double> (views.size());
    for (std::size_t i = 0; i < length; ++i)
    {
        double sum = views[0][i];
        for (std::size_t v = 1; v < views.size(); ++v)
            sum += static_cast<double> (views[v][i]);
        mean[i] = static_cast<float> (sum / count);
    }
    return mean;
}

} // namespace velmora
