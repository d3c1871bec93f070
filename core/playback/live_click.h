#pragma once

// The map's clicks added to a host's audio in the plug-in, in time with the host's transport.
// The song's placement (where song time 0 lies on the host timeline and how fast the song's
// item plays) maps host time to song time.

#include "core/clicks/click_sounds.h"
#include "core/clicks/handover.h"
#include "core/playback/sequenced_record.h"

#include <cstdint>
#include <vector>

namespace velmora
{

class LiveClick
{
public:
    /** What the processor knows of one host block. */
    struct Block
    {
        std::int64_t host_sample_position = 0; ///< host timeline position of the block's first sample
        double rate = 1.0;                     ///< the host's play rate
        bool playing = false;                  ///< the host reported a time and plays or records
        bool beats_on = false;
        float beat_level = 1.0f;
        bool hits_on = false;
        float hit_level = 1.0f;
        bool markers_on = false;
        float marker_level = 1.0f;
    };

    /** The processor publishes schedules into it; its timer collects the retired ones. */
    Handover handover;

    /** Remakes the four sounds when the rate is above 0 and differs from the current one.
        Never while a block is processed. */
    void prepare (double sample_rate_hz);

    /** Host seconds at which song time 0 lies, and song seconds per host second. An offset
        that is not finite counts as 0, a scale that is not above 0 or not finite as 1.0.
        Message thread. */
    void setPlacement (double offset, double scale) noexcept;

    /** Adds the clicks that sound in this block to the channels. Audio thread; no lock, no
        allocation. */
    void process (float* const* channels, int channel_count, int samples, const Block& block) noexcept;

private:
    struct Placement
    {
        double offset = 0.0;
        double scale = 1.0;
    };

    void mixLayer (const std::vector<double>& times, const std::vector<std::uint8_t>* accent_flags,
                   const std::vector<float>& normal, const std::vector<float>& accent, float level,
                   const Placement& placement, std::int64_t host_sample, double rate,
                   float* const* channels, int channel_count, int samples) const noexcept;

    double sample_rate = 0.0;
    ClickSounds sounds;
    SequencedRecord<Placement> placement;
};

} // namespace velmora
