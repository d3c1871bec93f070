#pragma once

// Where the audio readers put what they decode. Every reader hands on its samples as the
// doubles of the whole-file decode, block by block; a sink keeps them as doubles (the helper's
// analysis) or rounds each to a float as it comes (playback), so that no whole-song copy of
// one precision is held beside the other.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** Takes interleaved samples, block after block. */
class SampleSink
{
public:
    virtual ~SampleSink() = default;

    /** The bytes one kept sample takes: what the memory check weighs a song's length by. */
    [[nodiscard]] virtual std::size_t bytes_per_sample() const noexcept = 0;

    /** Room for this many samples in all, asked once before the first block. */
    virtual void reserve (std::uint64_t samples) = 0;

    /** Keeps the samples after those already kept. */
    virtual void append (std::span<const double> samples) = 0;

    /** The samples kept so far. */
    [[nodiscard]] virtual std::uint64_t count() const noexcept = 0;
};

/** Keeps the samples as they are. */
class DoubleSink final : public SampleSink
{
public:
    explicit DoubleSink (std::vector<double>& out_) noexcept : out (out_) {}

    std::size_t bytes_per_sample() const noexcept override { return sizeof (double); }
    void reserve (std::uint64_t samples) override { out.reserve (static_cast<std::size_t> (samples)); }
    void append (std::span<const double> samples) override { out.insert (out.end(), samples.begin(), samples.end()); }
    std::uint64_t count() const noexcept override { return out.size(); }

private:
    std::vector<double>& out;
};

/** Keeps each sample rounded to the nearest float. */
class FloatSink final : public SampleSink
{
public:
    explicit FloatSink (std::vector<float>& out_) noexcept : out (out_) {}

    std::size_t bytes_per_sample() const noexcept override { return sizeof (float); }
    void reserve (std::uint64_t samples) override { out.reserve (static_cast<std::size_t> (samples)); }
    void append (std::span<const double> samples) override { out.insert (out.end(), samples.begin(), samples.end()); }
    std::uint64_t count() const noexcept override { return out.size(); }

private:
    std::vector<float>& out;
};

/** Keeps the samples as floats while every one is exactly a float, as PCM of up to 24 bits,
    float data and MP3 always are, so that half the memory holds the very same values; from the
    first that is not, as doubles, those kept so far widened back. */
class ExactSink final : public SampleSink
{
public:
    ExactSink (std::vector<float>& floats_, std::vector<double>& doubles_) noexcept : floats (floats_), doubles (doubles_) {}

    /** Whether the samples went into the doubles. */
    [[nodiscard]] bool wide() const noexcept { return is_wide; }

    // Before the first sample a song is weighed as floats, the width it nearly always keeps.
    std::size_t bytes_per_sample() const noexcept override { return is_wide ? sizeof (double) : sizeof (float); }

    void reserve (std::uint64_t samples) override
    {
        reserved = samples;
        floats.reserve (static_cast<std::size_t> (samples));
    }

    void append (std::span<const double> samples) override
    {
        std::size_t i = 0;
        if (! is_wide)
        {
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
        doubles.insert (doubles.end(), samples.begin() + static_cast<std::ptrdiff_t> (i), samples.end());
    }

    std::uint64_t count() const noexcept override { return is_wide ? doubles.size() : floats.size(); }

private:
    void widen()
    {
        doubles.reserve (static_cast<std::size_t> (std::max<std::uint64_t> (reserved, floats.size())));
        doubles.assign (floats.begin(), floats.end());
        std::vector<float>().swap (floats);
        is_wide = true;
    }

    std::vector<float>& floats;
    std::vector<double>& doubles;
    std::uint64_t reserved = 0;
    bool is_wide = false;
};

} // namespace velmora
