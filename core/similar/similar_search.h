#pragma once

// Find similar: where else in the song a time selection happens. The selection's slice of
// every feature row is slid over the whole song by a normalised cross-correlation computed
// with real FFTs; peaks above a floor become places, overlapping ones fold into the
// strongest, and when the selection starts on a beat each place may move onto its own beat.

#include "core/similar/similar_features.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace velmora
{

/** When the places found are moved onto beats. */
enum class BeatAlign : std::int32_t
{
    near = 0,   ///< when the selection starts within 0.05 s of a beat
    always = 1, ///< to the beat nearest the selection's start, however far
    never = 2,
};

/** The time selection to look for. */
struct SimilarSelection
{
    double t0 = 0.0; ///< seconds
    double t1 = 0.0; ///< seconds
    BeatAlign beat_align = BeatAlign::near;
};

/** How the caller follows and stops a search; both may be empty. */
struct SimilarControl
{
    const std::atomic<bool>* cancel = nullptr;  ///< read before each row and after the inverse transform
    std::function<void (double)> progress;      ///< the finished fraction, 0 to 1, on the search's thread
};

/** One place found. A place is identified by its start alone, compared as exact doubles. */
struct SimilarMatch
{
    double start = 0.0;        ///< seconds, within 0 and the features' length
    double length = 0.0;       ///< seconds, the compared selection's length
    double score = 0.0;        ///< 0 to 1, the normalised correlation at the peak
    bool snapped = false;      ///< the start was moved onto a beat
    std::uint64_t merged = 0;  ///< weaker overlapping candidates folded into it
};

/** What a search gives back. */
struct SimilarResult
{
    std::string message;       ///< the refusal; empty when the search ran
    bool stopped = false;      ///< stopped by the cancel flag
    SimilarMode mode = SimilarMode::rhythm;
    double t0 = 0.0;           ///< seconds; the selection as compared (clamped), 0 when refused before clamping
    double t1 = 0.0;
    bool on_beats = false;     ///< an anchor beat was found, so every place was offered a move onto a beat
    std::vector<SimilarMatch> matches; ///< best score first, equal scores earliest first
};

/** Searches the features for places like the selection. beats are the song's beat times,
    ascending (may be empty). Every refusal is the result's message (one sentence); only a
    lack of memory or a failure of the transform library throws. Runs on the calling thread. */
[[nodiscard]] SimilarResult find_similar (const SimilarFeatures& features, std::span<const double> beats,
                                          const SimilarSelection& selection, const SimilarControl& control);

/** The score a match needs to be shown at a sensitivity (0 to 1, clamped; 0.5 when not finite):
    0.95 down to 0.45 by rhythm, 0.97 down to 0.59 by sound. */
[[nodiscard]] double similar_threshold (double sensitivity, SimilarMode mode) noexcept;

/** The result's matches that reach the threshold of the sensitivity for its mode, ordered by
    start (equal starts in the result's order). */
[[nodiscard]] std::vector<SimilarMatch> shown_similar_matches (const SimilarResult& result, double sensitivity);

} // namespace velmora
