/*
 * Merges a new analysis into an open map by copying the new one and putting back what belongs to
 * the document. Ids are shifted first, then markers and sections are chosen, positions refreshed,
 * vocals carried over if wanted, and the id counters raised at the end. Each step works on the
 * result of the earlier ones, so their order matters. Separately, same_audio compares the hashes
 * of two sources.
 */
#include "core/structure/reanalysis.h"

#include "core/decoder/map_renumbering.h"
#include "core/structure/section_merging.h"
#include "core/vocals/vocals_block.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora
{

namespace
{
    [[noreturn]] void no_ids_left (std::string_view kind)
    {
        throw std::overflow_error ("This beat map has no " + std::string (kind)
                                   + " ids left, so the new analysis cannot be taken over.");
    }

    // Ids come from documents on disk: sums that would pass the 64-bit range refuse, never wrap.
    std::int64_t add_ids (std::int64_t a, std::int64_t b, std::string_view kind)
    {
        // The builtin reports overflow instead of running into the undefined behaviour of signed
        // addition.
        std::int64_t sum = 0;
        if (__builtin_add_overflow (a, b, &sum))
            no_ids_left (kind);
        return sum;
    }

    // How far fresh's ids move so that none repeats an id old gave: up to old's next free id
    // when fresh's smallest id lies below it.
    template <typename T>
    std::int64_t id_shift (const std::vector<T>& fresh, std::int64_t old_next, std::string_view kind)
    {
        if (fresh.empty())
            return 0;
        // One shift for the whole list keeps the distances between ids. If old's next id is 100
        // and fresh starts at 1, the shift is 99 and id 1 becomes 100.
        const auto smallest = std::min_element (fresh.begin(), fresh.end(), [] (const T& a, const T& b) { return a.id < b.id; })->id;
        if (smallest >= old_next)
            return 0;
        std::int64_t shift = 0;
        // Can overflow when the smallest id is far below 0.
        if (__builtin_sub_overflow (old_next, smallest, &shift))
            no_ids_left (kind);
        return shift;
    }

    // At least next, and above every id of the elements.
    template <typename List>
    std::int64_t above_ids (std::int64_t next, const List& elements, std::string_view kind)
    {
        // With next at 5, an element with id 7 raises it to 8.
        for (const auto& element : elements)
            if (element.id >= next)
                next = add_ids (element.id, 1, kind);
        return next;
    }

    // Two missing hashes do not count as equal, as comparing the optionals directly would have it.
    bool both_equal (const std::optional<std::string>& a, const std::optional<std::string>& b) noexcept
    {
        return a && b && *a == *b;
    }
} // namespace

BeatMap carry_sections_over (const BeatMap& old, const BeatMap& fresh, bool no_new_vocals)
{
    BeatMap result = fresh;
    result.doc.docId = old.doc.docId;
    result.doc.extras = old.doc.extras;
    result.source.projectOffsetSec = old.source.projectOffsetSec;
    result.source.extras = old.source.extras;
    result.extras = old.extras;

    const std::int64_t beat_shift = id_shift (*fresh.beats, old.nextIds.beats, "beat");
    const std::int64_t bar_shift = id_shift (*fresh.bars, old.nextIds.bars, "bar");
    const std::int64_t constraint_shift = id_shift (fresh.constraints, old.nextIds.constraints, "constraint");

    if (beat_shift != 0)
        for (Beat& beat : detach (result.beats))
            beat.id = add_ids (beat.id, beat_shift, "beat");
    // Bars refer to beats by id, so they must follow a beat shift even when their own ids stay;
    // otherwise startBeatId would point at the wrong beat or none.
    if (beat_shift != 0 || bar_shift != 0)
        for (Bar& bar : detach (result.bars))
        {
            bar.id = add_ids (bar.id, bar_shift, "bar");
            bar.startBeatId = add_ids (bar.startBeatId, beat_shift, "beat");
        }
    for (Constraint& constraint : result.constraints)
        constraint.id = add_ids (constraint.id, constraint_shift, "constraint");

    NextIds& next = result.nextIds;
    // The new counter moves with the ids: old 100, fresh 33 and a shift of 99 give 132. It never
    // falls below old's, so ids given earlier are not given again.
    next.beats = std::max (old.nextIds.beats, add_ids (fresh.nextIds.beats, beat_shift, "beat"));
    next.bars = std::max (old.nextIds.bars, add_ids (fresh.nextIds.bars, bar_shift, "bar"));
    // Old markers keep their ids, so the counter must also clear any that lie above old's own
    // counter.
    next.cues = above_ids (std::max (old.nextIds.cues, fresh.nextIds.cues), old.cues, "marker");
    next.constraints = std::max (old.nextIds.constraints, add_ids (fresh.nextIds.constraints, constraint_shift, "constraint"));
    next.sections = above_ids (std::max (old.nextIds.sections, fresh.nextIds.sections), old.sections, "section");

    result.cues = old.cues;

    // Unedited sections give way to the new detection even if it found none; edited ones stay, as
    // do old ones when fresh has no structure.
    if (! sections_were_edited (old) && fresh.structure->version > 0)
    {
        result.sections.clear();
        if (! fresh.sections.empty())
            result.sections = sections_from_structure (result, *fresh.structure, 0);
    }
    else
        result.sections = old.sections;

    // Runs once bars, markers and sections are final, since positions depend on all three.
    refresh_positions (result);

    // Comes after the sections are settled, because the vocal parts are computed for the structure
    // of the result.
    if (no_new_vocals && fresh.vocals->version <= 0 && old.vocals->version > 0)
    {
        result.vocals = old.vocals;
        result = update_vocal_passages (std::move (result));
    }

    result.raise_next_ids();
    return result;
}

std::optional<bool> same_audio (const Source& older, const Source& newer) noexcept
{
    // One match outweighs a difference in the other hash: files that differ while their decoded
    // audio is the same still count as the same audio.
    if (both_equal (older.fileSha256, newer.fileSha256) || both_equal (older.pcmSha256, newer.pcmSha256))
        return true;
    const bool file_pair = older.fileSha256 && newer.fileSha256;
    const bool pcm_pair = older.pcmSha256 && newer.pcmSha256;
    if (file_pair || pcm_pair)
        return false;
    return std::nullopt;
}

} // namespace velmora
