/*
 * Runs the beat model on a song in one view or three and averages the answers on the song's own
 * frames. With three, workers draw view numbers from a shared counter; a view is stretched, run,
 * mapped back and stored in a slot of its own, so only the counter and the progress count are
 * contended. Averaging waits until the workers have ended. An outer function repeats the whole run
 * with one worker when a parallel one fails with an error that is_out_of_memory recognises.
 */
#include "worker/inference/predict_views.h"

#include "worker/inference/view_stretch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <future>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{
namespace
{

/** The chunks of all views, told to the caller in one count. */
class SharedProgress
{
public:
    SharedProgress (const ChunkProgress& caller, std::uint64_t total) : caller (caller), total (total) {}

    // The caller is told while the lock is held, so its calls arrive one at a time and with rising
    // counts. A slow callback therefore holds up other workers that finish a chunk.
    void chunk_done()
    {
        const std::lock_guard lock (mutex);
        ++done;
        if (caller)
            caller (done, total);
    }

private:
    // Held by reference, so the caller's function must outlive this object.
    const ChunkProgress& caller;
    const std::uint64_t total;
    std::mutex mutex;
    std::uint64_t done = 0;
};

} // namespace

Logits predict_views (const MelSpectrogram& spectrogram, const ModelRunFactory& factory, std::uint64_t views,
                      std::uint64_t views_at_once, const ChunkProgress& progress)
{
    const auto factors = view_factors (views);
    if (factors.size() == 1)
        return predict_one_view (spectrogram, factory (0), progress);

    // An empty song must stop here: stretched_frames would still count 2 frames for it, and
    // stretch_spectrogram throws when there are none.
    const std::uint64_t n = spectrogram.frames;
    if (n == 0)
        return {};
    // The total is known before any view starts. For 1000 frames, the chunks of 1000, 1042 and 962
    // frames are added up.
    std::uint64_t total = 0;
    for (const double factor : factors)
        total += plan_chunks (stretched_frames (n, factor)).size();

    SharedProgress shared (progress, total);
    // A view's own counts are dropped, since they cover that view alone.
    const ChunkProgress per_chunk = [&shared] (std::uint64_t, std::uint64_t) { shared.chunk_done(); };
    // Sized before any worker starts and not resized afterwards, so workers can fill different
    // slots without a lock.
    std::vector<Logits> results (factors.size());
    const auto run_view = [&] (std::size_t v) {
        const ModelRun run = factory (v);
        const double factor = factors[v];
        const Logits view = factor == 1.0 ? predict_one_view (spectrogram, run, per_chunk)
                                          : predict_one_view (stretch_spectrogram (spectrogram, factor), run, per_chunk);
        results[v] = Logits { map_back (view.beat, n, factor), map_back (view.downbeat, n, factor) };
    };

    // A request for 0 becomes 1 worker, and a request for 8 with three views becomes 3.
    const auto workers = static_cast<std::size_t> (std::max<std::uint64_t> (1, std::min<std::uint64_t> (factors.size(), views_at_once)));
    if (workers == 1)
    {
        for (std::size_t v = 0; v < factors.size(); ++v)
            run_view (v);
    }
    else
    {
        // With two workers, they take views 0 and 1, and whichever is done first takes view 2.
        // Counting past the end is harmless and ends the loop.
        std::atomic<std::size_t> next_view { 0 };
        const auto work = [&] {
            for (std::size_t v = next_view.fetch_add (1); v < factors.size(); v = next_view.fetch_add (1))
                run_view (v);
        };

        // Touched only by the calling thread, so it needs no lock.
        std::exception_ptr failure;
        std::vector<std::future<void>> tasks;
        try
        {
            // Starts at 1 because the calling thread is itself a worker.
            for (std::size_t w = 1; w < workers; ++w)
                tasks.push_back (std::async (std::launch::async, work));
            work();
        }
        catch (...)
        {
            failure = std::current_exception();
            // Other workers finish the view they are on, then find no next one.
            next_view.store (factors.size());
        }
        // The tasks use this function's locals by reference, so they are waited for before
        // anything is rethrown. The calling thread's failure wins, then the first in task order,
        // not in time.
        for (auto& task : tasks)
        {
            try
            {
                task.get();
            }
            catch (...)
            {
                if (! failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception (failure);
    }

    // Collected in factor order, whichever worker finished first, so the averaging order does not
    // depend on timing.
    std::vector<std::vector<float>> beats;
    std::vector<std::vector<float>> downbeats;
    for (auto& result : results)
    {
        beats.push_back (std::move (result.beat));
        downbeats.push_back (std::move (result.downbeat));
    }
    return Logits { average_views (beats), average_views (downbeats) };
}

Logits predict_views_or_in_turn (const MelSpectrogram& spectrogram, const ModelRunFactory& factory,
                                 std::uint64_t views, std::uint64_t views_at_once, const ChunkProgress& progress,
                                 std::uint64_t* ran_at_once)
{
    const std::uint64_t workers = std::min<std::uint64_t> (view_factors (views).size(), std::max<std::uint64_t> (views_at_once, 1));

    // The calls come one at a time (predict_views serialises them), also across both attempts.
    std::uint64_t highest = 0;
    // If the first attempt got to 5 chunks, the second attempt's counts 1 to 5 are swallowed and 6
    // is the next one passed on.
    const ChunkProgress forward = [&] (std::uint64_t done, std::uint64_t total) {
        if (done <= highest)
            return;
        highest = done;
        if (progress)
            progress (done, total);
    };

    try
    {
        auto result = predict_views (spectrogram, factory, views, workers, forward);
        if (ran_at_once != nullptr)
            *ran_at_once = workers;
        return result;
    }
    catch (const std::exception& error)
    {
        // With one worker a second attempt would only repeat the same run.
        if (! is_out_of_memory (error) || workers <= 1)
            throw;
    }
    auto result = predict_views (spectrogram, factory, views, 1, forward);
    if (ran_at_once != nullptr)
        *ran_at_once = 1;
    return result;
}

bool is_out_of_memory (const std::exception& error) noexcept
{
    if (dynamic_cast<const std::bad_alloc*> (&error) != nullptr)
        return true;
    try
    {
        // Reached only when the type did not settle it; the text is lowered so that the match
        // ignores case.
        std::string text = error.what();
        for (auto& c : text)
            c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
        for (const std::string_view words : { "bad allocation", "bad_alloc", "failed to allocate", "out of memory",
                                              "not enough memory" })
            if (text.find (words) != std::string::npos)
                return true;
    }
    catch (...)
    {
        // Copying the text needs memory too.
        return true;
    }
    return false;
}

} // namespace velmora
