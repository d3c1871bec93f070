#pragma once

// The facts of one time of the song and the status line that tells them: where it lies in bars
// and beats, the tempo and time signature there, and the notes the song view keeps on the bar.

#include <cstdint>
#include <optional>
#include <string>

namespace velmora
{

class EditorModel;

struct PlayheadStatus
{
    std::string timeText;            ///< format_clock (t, 2)
    std::optional<std::int64_t> bar; ///< displayed number of the current beat's bar
    std::optional<std::int32_t> beat; ///< the current beat's number in its bar, from 1
    std::optional<double> bpm;       ///< of the tempo segment at t
    std::string label;               ///< the bar's time signature text
    bool uncertain = false;
    bool regridded = false;
    bool relevelled = false;
    bool relevelledInRange = false;
    bool relevelledWithPin = false;
    bool userTempo = false;
    double conf = 0.0;
    std::string line;                ///< "1:23.45   bar 12, beat 3  (tempo set by you)   128.0 BPM   4/4"
};

/** The status of time t (seconds) in the model's song view; without one only the time texts. */
[[nodiscard]] PlayheadStatus status_at (const EditorModel& model, double t);

} // namespace velmora
