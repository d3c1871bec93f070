// Find similar as a background job that measures the song's sound at most once per song and
// mode, the playing of the selection and the current match one after the other, and the
// comparison of the open map with its other version beside the audio.

#include "app/processor/Processor.h"

#include "core/document/beat_map_file.h"
#include "core/playback/map_readouts.h"
#include "core/saving/version_compare.h"
#include "core/song/loaded_song.h"
#include "core/song/open_error.h"
#include "core/text/same_file_path.h"

#include <new>
#include <system_error>

namespace vm_app
{

namespace
{

// Used both by the job's own catch and by the fallback in findSimilar, so the user reads the same
// words either way.
const char* const similarOutOfMemory =
    "The search stopped because the computer ran out of memory. Close other programs and try again.";
const char* const comparisonOutOfMemory =
    "The versions could not be compared because the computer ran out of memory. Close other programs and try again.";

/** What a search job hands over; everything it reads is immutable or owned by the job. */
struct SearchInput
{
    // Shared with the processor: the job writes stage and progress into it and reads the cancel
    // flag from it. Its address also identifies the search when the result arrives.
    std::shared_ptr<Processor::SimilarJob> job;
    std::shared_ptr<const velmora::BeatMap> map;
    std::shared_ptr<const velmora::SimilarFeatures> features; ///< the mode's cache; may be none
    std::vector<double> beats;
    std::filesystem::path audioPath; ///< empty without the song's audio
    velmora::OpenOptions options;
    velmora::SimilarSelection query;
    velmora::SimilarMode mode = velmora::SimilarMode::rhythm;
    // The value of songCount at the start, by which similarSearchEnded recognises a result for a
    // song that is no longer the current one.
    std::uint64_t songNumber = 0;
};

// The stage is a string shared between threads, so a write without the lock could meet a read
// halfway.
void setStage (Processor::SimilarJob& job, std::string stage)
{
    const std::lock_guard<std::mutex> lock (job.lock);
    job.stage = std::move (stage);
}

// Rhythm features come from the map alone; sound features need the song's audio read, which is the
// slow path that reports progress.
std::shared_ptr<const velmora::SimilarFeatures> measure (const SearchInput& input)
{
    if (input.mode == velmora::SimilarMode::rhythm)
        return std::make_shared<const velmora::SimilarFeatures> (velmora::rhythm_features (*input.map));

    auto& job = *input.job;
    const auto bands = job.songJob.read_sound_bands (
        *input.map, input.audioPath, input.options, [&job] (const std::string& stage, int percent)
        {
            setStage (job, "Measuring the sound of the song (once): " + stage);
            // A negative percent changes only the stage. 50 becomes 0.45 and 100 becomes 0.9, so
            // the end of measuring stays short of a full bar.
            if (percent >= 0)
                job.progress = percent * 0.9 / 100.0;
        });
    return std::make_shared<const velmora::SimilarFeatures> (velmora::sound_features (bands));
}

Processor::Continuation search (SearchInput input)
{
    velmora::SimilarResult outcome;
    // Filled in before the try, so that a stopped or failed search still says which mode and range
    // it was for. A successful one replaces the whole outcome.
    outcome.mode = input.mode;
    outcome.t0 = input.query.t0;
    outcome.t1 = input.query.t1;
    auto features = input.features;
    const bool computed = features == nullptr;
    try
    {
        if (computed)
            features = measure (input);
        setStage (*input.job, input.mode == velmora::SimilarMode::sound ? "Comparing the sound" : "Comparing the rhythm");

        auto& job = *input.job;
        const velmora::SimilarControl control { &job.cancelled, [&job] (double fraction) { job.progress = fraction; } };
        outcome = velmora::find_similar (*features, input.beats, input.query, control);
    }
    catch (const velmora::OpenCancelled&)
    {
        // A cancelled reading is marked as stopped and carries no message, since it is not an
        // error.
        outcome.stopped = true;
    }
    catch (const std::bad_alloc&)
    {
        // std::bad_alloc and std::system_error derive from std::exception, so their handlers must
        // stay ahead of the general one.
        outcome.message = similarOutOfMemory;
    }
    catch (const std::system_error&)
    {
        // The library's words (an errno's text, a file system's) are no sentence for the panel.
        outcome.message = "The search stopped because the system refused what it needed. Try again.";
    }
    catch (const std::exception& failure)
    {
        outcome.message = failure.what();
    }

    // Features go back only if they were measured here; cached ones return as null and leave the
    // cache as it is. If measuring worked but the comparison failed, they are still handed over,
    // so the next search can skip that step.
    return [job = input.job, outcome = std::move (outcome), features = computed ? features : nullptr,
            mode = input.mode, number = input.songNumber] (Processor& processor) mutable
    {
        processor.similarSearchEnded (job, std::move (outcome), std::move (features), mode, number);
    };
}

} // namespace

void Processor::findSimilar()
{
    const auto current = currentSong().first;
    const auto map = history.current();
    if (current == nullptr || map == nullptr || editor.view == nullptr)
        return;

    // The earlier search and the playing of its matches end first, because the results they belong
    // to are cleared below.
    cancelFindSimilar();
    stopMatchPlayback();

    velmora::SimilarSelection query;
    if (editor.timeSelection.has_value())
    {
        query.t0 = editor.timeSelection->start;
        query.t1 = editor.timeSelection->end;
    }
    query.beat_align = velmora::BeatAlign::near;

    // Both caches belong to one song. A different songCount empties them together, whichever mode
    // is searched.
    if (featuresSong != songCount)
    {
        rhythmFeatures.reset();
        soundFeatures.reset();
        featuresSong = songCount;
    }

    const auto mode = similar.mode;
    auto job = std::make_shared<SimilarJob>();
    // Needs no lock, as no other thread knows the job yet.
    job->stage = mode == velmora::SimilarMode::sound ? "Reading the sound of the song" : "Comparing the rhythm";
    similarJob = job;

    similar.clear();
    editor.set_similar_matches ({});
    tellListeners();

    // Everything the job needs is gathered here, so it never reads the processor from its own
    // thread. The values follow the order of SearchInput's fields and must be changed along with
    // it.
    SearchInput input { job,
                        map,
                        mode == velmora::SimilarMode::sound ? soundFeatures : rhythmFeatures,
                        velmora::beat_times (*map),
                        current->hasAudio ? current->audioPath : std::filesystem::path(),
                        analysis->openOptions(),
                        query,
                        mode,
                        songCount };
    // The search's own catch cannot tell of memory that runs out while its result is handed over.
    const auto failed = [job, mode, query, number = songCount] (Processor& processor)
    {
        velmora::SimilarResult outcome;
        outcome.mode = mode;
        outcome.t0 = query.t0;
        outcome.t1 = query.t1;
        outcome.message = similarOutOfMemory;
        processor.similarSearchEnded (job, std::move (outcome), nullptr, mode, number);
    };
    if (! tryInBackground ([input = std::move (input)]() mutable { return search (std::move (input)); }, failed))
    {
        // No continuation will come, so the search is ended here as similarSearchEnded would do
        // it, without a result. Otherwise similarJob would go on naming a search that never ran.
        similarJob.reset();
        ++searchGeneration;
    }
}

void Processor::similarSearchEnded (const std::shared_ptr<SimilarJob>& job, velmora::SimilarResult outcome,
                                    std::shared_ptr<const velmora::SimilarFeatures> features,
                                    velmora::SimilarMode mode, std::uint64_t number)
{
    // If a second search has replaced the first, similarJob points to the second and the late
    // result of the first is dropped with its features.
    if (job == nullptr || job != similarJob)
        return;

    similarJob.reset();
    ++searchGeneration;
    // After a change of song the result is discarded, but the search still counts as ended and the
    // listeners hear of it.
    if (number == songCount)
    {
        if (features != nullptr && featuresSong == number)
            (mode == velmora::SimilarMode::sound ? soundFeatures : rhythmFeatures) = std::move (features);
        similar.set_result (std::move (outcome));
        refreshSimilarMarks();
    }
    tellListeners();
}

bool Processor::playMatches()
{
    if (! standalone || ! outputAvailable || editor.view == nullptr)
        return false;

    const auto spans = similar.ranges_to_show();
    if (spans.empty())
        return false;

    stopMatchPlayback();
    // The ranges are copied, so later changes to the results do not alter what is queued.
    matchQueue.assign (spans.begin(), spans.end());
    playQueuedMatch();
    return true;
}

// Does nothing while a match sounds, and starts the next once the player has stopped. With two
// matches, playMatches starts the first, a call after its end starts the second, and a call after
// that only clears matchPlaying. Any stop of the player counts as a match's end, so ending the
// series means emptying the queue.
void Processor::playNextMatch()
{
    if (matchPlaying)
    {
        if (player.playing)
            return;
        matchPlaying = false;
    }
    if (! matchQueue.empty())
        playQueuedMatch();
}

void Processor::playQueuedMatch()
{
    // The queue must not be empty. The pair is copied, not referenced, because the next line
    // erases it.
    const auto [start, end] = matchQueue.front();
    matchQueue.erase (matchQueue.begin());
    editor.set_playhead (start);
    // Loop, position and stop point are set before playing turns true, so that playback does not
    // begin with the old ones.
    player.setLoop (0.0, 0.0);
    player.seek (start);
    player.setStopAt (end);
    player.playing = true;
    matchPlaying = true;
    tellListeners(); // the window follows playback again
}

void Processor::compareVersions()
{
    const auto map = history.current();
    // One comparison at a time: while comparing is set, another request is ignored.
    if (! other.facts.has_value() || other.comparing || map == nullptr)
        return;

    other.comparing = true;
    // The job and its continuations carry their own copy, since other may be replaced or dismissed
    // while the file is read.
    const auto path = other.path;
    tellListeners();

    const bool started = tryInBackground ([map, path]() -> Continuation
    {
        std::vector<std::string> lines;
        try
        {
            const auto file = velmora::read_beat_map_file (path);
            lines = velmora::compare_versions (*map, file, "the project", "the file", 12);
        }
        catch (const std::bad_alloc&)
        {
            lines = { comparisonOutOfMemory };
        }
        catch (const std::system_error&)
        {
            lines = { "The file could not be read: the system refused to read it." };
        }
        catch (const std::exception& failure)
        {
            lines = { "The file could not be read. " + std::string (failure.what()) };
        }
        return [path, lines = std::move (lines)] (Processor& processor) mutable
        {
            processor.comparisonEnded (path, std::move (lines));
        };
    },
    [path] (Processor& processor) { processor.comparisonEnded (path, { comparisonOutOfMemory }); });
    // Without a job comparisonEnded is never called, and a flag left set would block later
    // comparisons.
    if (! started)
        other.comparing = false;
}

void Processor::comparisonEnded (const std::filesystem::path& path, std::vector<std::string> lines)
{
    // Drops the lines when the other version was dismissed or now names a different file.
    if (! other.facts.has_value() || ! velmora::same_file_path (other.path, path))
        return;
    other.comparing = false;
    other.lines = std::move (lines);
    tellListeners();
}

// Clears only the lines, so the other version stays known and can be compared again.
void Processor::dismissComparison()
{
    other.lines.clear();
    tellListeners();
}

void Processor::dismissOtherVersion()
{
    // Also resets comparing. A job still running is not stopped; comparisonEnded ignores its lines
    // once facts is empty.
    other = OtherVersion {};
    tellListeners();
}

} // namespace vm_app
