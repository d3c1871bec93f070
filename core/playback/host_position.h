#pragma once

// Where the host's transport was at the last audio block, for the message thread to read.

#include "core/playback/sequenced_record.h"

#include <cstdint>

namespace velmora
{

/** Written by the audio thread once per block, read by the message thread. */
class HostPosition
{
public:
    /** Records one block. block_seconds below 0 counts as 0; a rate that is not above 0 or
        not finite as 1.0. Allocates nothing. */
    void publish (double time, bool playing, double block_seconds, std::int64_t time_stamp_ns,
                  double rate) noexcept;

    /** The host time in seconds at now_ns (steady clock): the recorded time, advanced while
        playing by rate x the time since the block began, at most two blocks. */
    [[nodiscard]] double now (std::int64_t now_ns) const noexcept;

private:
    struct Record
    {
        double time = 0.0;
        double block_seconds = 0.0;
        double rate = 1.0;
        std::int64_t time_stamp_ns = 0;
        bool playing = false;
    };

    SequencedRecord<Record> record;
};

} // namespace velmora
