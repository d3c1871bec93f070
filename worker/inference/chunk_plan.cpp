/*
 * Runs a model over a long spectrogram in overlapping chunks and joins the results into one value
 * pair per frame. plan_chunks fixes where the chunks start, then predict_one_view feeds them to
 * the model in order, drops chunk_border frames at each end of every output and keeps the rest.
 * Where kept parts overlap, the earlier chunk wins. A frame that no chunk supplies is an error,
 * never a silent zero.
 */
#include "worker/inference/chunk_plan.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace velmora
{
namespace
{

constexpr std::size_t bands = 128;

Chunk make_chunk (std::int64_t start, std::int64_t frames)
{
    constexpr auto length = static_cast<std::int64_t> (chunk_frames);
    constexpr auto border = static_cast<std::int64_t> (chunk_border);
    Chunk chunk;
    // May be negative: a start of -6 gives from = 0 and pad_front = 6, so the chunk's frame j is
    // song frame start + j in every case.
    chunk.start = start;
    chunk.from = static_cast<std::uint64_t> (std::max<std::int64_t> (start, 0));
    chunk.to = static_cast<std::uint64_t> (std::min (frames, start + length));
    chunk.pad_front = static_cast<std::uint64_t> (std::max<std::int64_t> (-start, 0));
    // Negative when the chunk ends inside the song, hence the 0. The limit to one border means a
    // short song gives a shorter chunk instead of a long run of zeros.
    chunk.pad_back = static_cast<std::uint64_t> (std::max<std::int64_t> (0, std::min (start + length - frames, border)));
    return chunk;
}

} // namespace

std::vector<Chunk> plan_chunks (std::uint64_t frames)
{
    // Signed, because starts lie before frame 0 and n - border can be negative; unsigned values
    // would wrap in the loop test.
    const auto n = static_cast<std::int64_t> (frames);
    const auto border = static_cast<std::int64_t> (chunk_border);
    std::vector<std::int64_t> starts;
    // Kept parts begin at start + border, so they begin at 0, chunk_hop, 2 x chunk_hop and so on
    // while that is below n. No frames give no chunks.
    for (std::int64_t s = -border; s < n - border; s += static_cast<std::int64_t> (chunk_hop))
        starts.push_back (s);
    // Moves the last chunk back so that its kept part begins at n - chunk_hop. It then overlaps
    // the chunk before it unless n is a multiple of chunk_hop.
    if (frames > chunk_hop)
        starts.back() = n - static_cast<std::int64_t> (chunk_hop + chunk_border);

    std::vector<Chunk> plan;
    plan.reserve (starts.size());
    for (const auto s : starts)
        plan.push_back (make_chunk (s, n));
    return plan;
}

Logits predict_one_view (const MelSpectrogram& spectrogram, const ModelRun& run, const ChunkProgress& progress)
{
    const std::uint64_t n = spectrogram.frames;
    // The division comes first because n x 128 can wrap for a huge frame count and then match by
    // chance.
    if (spectrogram.values.size() / bands < n || spectrogram.values.size() != n * bands)
        throw std::invalid_argument ("predict_one_view: the spectrogram does not hold frames x 128 values.");

    Logits out { std::vector<float> (n, 0.0f), std::vector<float> (n, 0.0f) };
    // Needed because a logit of 0 cannot be told from the initial fill.
    std::vector<bool> covered (n, false);
    const auto plan = plan_chunks (n);
    std::vector<float> input;
    for (std::size_t k = 0; k < plan.size(); ++k)
    {
        const Chunk& chunk = plan[k];
        const std::uint64_t count = chunk.pad_front + (chunk.to - chunk.from) + chunk.pad_back;
        // The zeros left around the copied rows are the padding, so the buffer must be cleared for
        // each chunk.
        input.assign (count * bands, 0.0f);
        std::copy (spectrogram.values.begin() + static_cast<std::ptrdiff_t> (chunk.from * bands),
                   spectrogram.values.begin() + static_cast<std::ptrdiff_t> (chunk.to * bands),
                   input.begin() + static_cast<std::ptrdiff_t> (chunk.pad_front * bands));

        const Logits values = run (input, count);
        if (values.beat.size() != count || values.downbeat.size() != count)
            throw std::runtime_error ("The model gave " + std::to_string (values.beat.size()) + " frames for a chunk of "
                                      + std::to_string (count) + ".");

        // A chunk of two borders or less has no inner frames to keep.
        if (count > 2 * chunk_border)
            for (std::uint64_t j = chunk_border; j + chunk_border < count; ++j)
            {
                const std::int64_t signed_frame = chunk.start + static_cast<std::int64_t> (j);
                // A correct plan never leaves the song; the test only keeps a wrong one in bounds.
                if (signed_frame < 0 || static_cast<std::uint64_t> (signed_frame) >= n)
                    continue;
                const auto frame = static_cast<std::size_t> (signed_frame);
                if (covered[frame])
                    continue;
                out.beat[frame] = values.beat[j];
                out.downbeat[frame] = values.downbeat[j];
                covered[frame] = true;
            }

        // Called after the chunk's values are stored, with counts starting at 1, so the last call
        // reports the full number of chunks.
        if (progress)
            progress (k + 1, plan.size());
    }

    if (std::find (covered.begin(), covered.end(), false) != covered.end())
        throw std::runtime_error ("The chunks did not cover every frame.");
    return out;
}

} // namespace velmora
