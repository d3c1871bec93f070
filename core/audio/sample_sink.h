#pragma once

// Where the audio readers put what they decode. Every reader hands on its samples as the
// doubles of the whole-file decode, block by block; a sink keeps them as doubles (the helper's
// analysis) or rounds each to a float as it comes (playback), so that no whole-song copy of
// one precision is held beside the other. Every block a sink keeps is charged to its
// allowance at the bytes it really holds, so that a song whose header is silent about its
// length, or lies, is refused at the first block past the allowance.

#include "core/audio/decode_memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace velmora
{

/** Takes interleaved samples, block after block. */
class SampleSink
{
public:
    /** `decodes_at_once`: see DecodeAllowance. */
    explicit SampleSink (unsigned decodes_at_once = 1) noexcept : allowance (decodes_at_once) {}
    virtual ~SampleSink() = default;

    /** The bytes one kept sample takes: what a song's length is weighed by before the first
        sample. `may_widen`: the samples may not all be exact floats (32-bit integers, doubles). */
    [[nodiscard]] virtual std::size_t bytes_per_sample (bool may_widen) const noexcept = 0;

    /** Room for this many samples in all, asked once before the first block, charged.
        @throws std::bad_alloc past the allowance */
    virtual void reserve (std::uint64_t samples) = 0;

    /** Keeps the samples after those already kept. @throws std::bad_alloc past the allowance */
    virtual void append (std::span<const double> samples) = 0;

    /** The samples kept so far. */
    [[nodiscard]] virtual std::uint64_t count() const noexcept = 0;

    /** What the kept samples are charged to; measured when a decode starts. */
    DecodeAllowance allowance;

    /** The longest song this decode admits, in seconds: one whose stream says it is longer is
        refused before its first sample (SongTooLong), one that proves longer after its last. */
    double longest_seconds = std::numeric_limits<double>::infinity();
};

/** Gives `out` room for `capacity` items, charging the new block before it is taken and
    releasing the old one once it is gone. @throws std::bad_alloc past the allowance */
template <typename T>
void grow_charged (std::vector<T>& out, std::uint64_t capacity, DecodeAllowance& allowance)
{
    if (capacity <= out.capacity())
        return;
    const std::uint64_t old_capacity = out.capacity();
    allowance.charge (capacity, sizeof (T));
    try
    {
        out.reserve (static_cast<std::size_t> (capacity));
    }
    catch (...)
    {
        allowance.release (capacity, sizeof (T));
        throw;
    }
    allowance.release (old_capacity, sizeof (T));
}

/** Room in `out` for `more` items after those it holds: twice its block as a vector grows, or
    as much as the allowance leaves, but never less than what is asked. */
template <typename T>
void make_room_charged (std::vector<T>& out, std::size_t more, DecodeAllowance& allowance)
{
    const std::uint64_t needed = std::uint64_t { out.size() } + more;
    if (needed <= out.capacity())
        return;
    const std::uint64_t doubled = 2 * std::uint64_t { out.capacity() };
    grow_charged (out, std::max (needed, std::min (doubled, allowance.room() / sizeof (T))), allowance);
}

/** Keeps the samples as `Sample`s: doubles as they are, floats each rounded to the nearest. */
template <typename Sample>
class VectorSink final : public SampleSink
{
public:
    explicit VectorSink (std::vector<Sample>& out_, unsigned decodes_at_once = 1) noexcept
        : SampleSink (decodes_at_once), out (out_) {}

    std::size_t bytes_per_sample (bool) const noexcept override { return sizeof (Sample); }
    void reserve (std::uint64_t samples) override { grow_charged (out, samples, allowance); }
    void append (std::span<const double> samples) override
    {
        make_room_charged (out, samples.size(), allowance);
        out.insert (out.end(), samples.begin(), samples.end());
    }
    std::uint64_t count() const noexcept override { return out.size(); }

private:
    std::vector<Sample>& out;
};

/** Keeps the samples as they are. */
using DoubleSink = VectorSink<double>;

/** Keeps each sample rounded to the nearest float. */
using FloatSink = VectorSink<float>;

/** Keeps the samples as floats while every one is exactly a float, as PCM of up to 24 bits,
    float data and MP3 always are, so that half the memory holds the very same values; from the
    first that is not, as doubles, those kept so far widened back. */
class ExactSink final : public SampleSink
{
public:
    ExactSink (std::vector<float>& floats_, std::vector<double>& doubles_, unsigned decodes_at_once = 1) noexcept
        : SampleSink (decodes_at_once), floats (floats_), doubles (doubles_) {}

    /** Whether the samples went into the doubles. */
    [[nodiscard]] bool wide() const noexcept { return is_wide; }

    // A song of 32-bit integers or doubles nearly always widens at its first sounding sample.
    std::size_t bytes_per_sample (bool may_widen) const noexcept override
    {
        return is_wide || may_widen ? sizeof (double) : sizeof (float);
    }

    void reserve (std::uint64_t samples) override
    {
        reserved = samples;
        grow_charged (floats, samples, allowance);
    }

    void append (std::span<const double> samples) override
    {
        std::size_t i = 0;
        if (! is_wide)
        {
            make_room_charged (floats, samples.size(), allowance);
            for (; i < samples.size(); ++i)
            {
                const float narrow = static_cast<float> (samples[i]);
                if (static_cast<double> (narrow) != samples[i])
                    break;
                floats.push_back (narrow);
            }
            if (i == samples.size())
                return;
            widen();
        }
        make_room_charged (doubles, samples.size() - i, allowance);
        doubles.insert (doubles.end(), samples.begin() + static_cast<std::ptrdiff_t> (i), samples.end());
    }

    std::uint64_t count() const noexcept override { return is_wide ? doubles.size() : floats.size(); }

private:
    void widen()
    {
        // For a moment the floats and the doubles are both held, and both are charged.
        grow_charged (doubles, std::max<std::uint64_t> (reserved, floats.size()), allowance);
        doubles.assign (floats.begin(), floats.end());
        allowance.release (floats.capacity(), sizeof (float));
        std::vector<float>().swap (floats);
        is_wide = true;
    }

    std::vector<float>& floats;
    std::vector<double>& doubles;
    std::uint64_t reserved = 0;
    bool is_wide = false;
};

} // namespace velmora
