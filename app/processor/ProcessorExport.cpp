/*
 * Writes the export files in the background and keeps the record of the run that the views show.
 * startExport gathers the map, settings and audio into a job, which plans the files, writes them
 * and hands back a continuation that ends in exportFinished. If files would be replaced without
 * permission, the job writes nothing and the run ends with a question; startExport with
 * allowReplace set then goes ahead. One run is allowed at a time, marked by exportRun.running, and
 * a shared flag carries a cancel to the job.
 */
#include "app/processor/Processor.h"

#include "core/export/export_plan.h"
#include "core/song/loaded_song.h"
#include "core/song/playback_audio.h"

#include <exception>
#include <mutex>

namespace vm_app
{

namespace
{

// Holds copies and shared pointers only, so the song can be edited or closed while the export runs
// on the map it started with.
struct ExportJob
{
    std::shared_ptr<const velmora::BeatMap> map;
    velmora::ExportSettings settings;
    bool allowReplace = false;
    std::shared_ptr<const velmora::PlaybackAudio> audio;
    std::filesystem::path audioPath;
    bool needsAudio = false;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<Processor::Link> link;

    // Never touches the processor itself: progress goes through the link, and the result travels
    // in the returned continuation, which is given the processor when it is run.
    Processor::Continuation operator()() const
    {
        auto songAudio = audio;
        // The file is read only when a chosen output needs the song's sound and the song has none
        // in memory.
        if (needsAudio && songAudio == nullptr && ! audioPath.empty())
        {
            try
            {
                songAudio = velmora::load_playback_audio (audioPath);
            }
            catch (const std::exception&)
            {
                // The plan says what the missing audio means for the files that need it.
            }
        }
        auto plan = std::make_shared<velmora::ExportPlan> (velmora::plan_export (*map, settings, songAudio));
        if (! allowReplace && plan->problem.empty() && ! plan->files_to_replace().empty())
            return [plan] (Processor& processor) { processor.exportFinished (*plan, std::nullopt); };

        const auto post = [link = link] (double fraction, const std::string& stage)
        {
            postToOwner (link, [fraction, stage] (Processor& owner)
                         { owner.exportProgress (fraction, juce::String::fromUTF8 (stage.c_str())); });
        };
        auto outcome = velmora::write_export (*plan, percentSteps (post), cancel.get());
        return [plan, outcome = std::move (outcome)] (Processor& processor) { processor.exportFinished (*plan, outcome); };
    }
};

std::vector<std::string> fileNames (const std::vector<std::filesystem::path>& paths)
{
    std::vector<std::string> names;
    names.reserve (paths.size());
    for (const auto& path : paths)
        names.push_back (velmora::file_name_text (path));
    return names;
}

} // namespace

// Wraps a progress callback so that it is called only when the whole percent changes: 0.421 and
// 0.429 are both 42, and the second is dropped, even with a new stage. Starting at -1 lets the
// first 0 percent through.
velmora::ExportProgress percentSteps (std::function<void (double, const std::string&)> post)
{
    struct Last
    {
        std::mutex lock;
        long long percent = -1;
    };
    // The state is shared, so copies of the returned function compare against the same last
    // percent.
    auto last = std::make_shared<Last>();
    return [last, post = std::move (post)] (double fraction, const std::string& stage)
    {
        const auto percent = static_cast<long long> (fraction * 100.0);
        {
            // Covers only the comparison and the update; post runs after the lock is released.
            const std::lock_guard<std::mutex> lock (last->lock);
            if (percent == last->percent)
                return;
            last->percent = percent;
        }
        post (fraction, stage);
    };
}

void Processor::startExport (bool allowReplace)
{
    const auto map = history.current();
    if (map == nullptr || exportRun.running)
        return;
    auto settings = exportSettings();

    // The count outlives the reset because it runs on across exports, while the rest of the record
    // starts afresh.
    const auto count = exportRun.count;
    exportRun = {};
    exportRun.count = count;
    exportRun.running = true;
    tellListeners();

    const auto current = currentSong().first;
    ExportJob job;
    job.map = map;
    job.allowReplace = allowReplace;
    if (current != nullptr)
    {
        job.audio = current->audio;
        job.audioPath = current->audioPath;
    }
    job.needsAudio = (settings.ltc && settings.ltcStereo) || (settings.click && settings.clickWithSong);
    job.settings = std::move (settings);
    // Each run gets a flag of its own, so cancelling one cannot reach into the next.
    exportCancel = std::make_shared<std::atomic<bool>> (false);
    job.cancel = exportCancel;
    job.link = link;

    // The job throws only when memory runs out, and the words for that are made here, while
    // there is memory: the export then ends with them rather than stay running for ever.
    const auto outOfMemory = [] (Processor& processor)
    {
        velmora::ExportOutcome outcome;
        outcome.message = export_out_of_memory_sentence;
        outcome.notWritten.push_back (outcome.message);
        processor.exportFinished (velmora::ExportPlan(), outcome);
    };
    // If the job could not be started, no continuation will come to end the run, so it is ended
    // here.
    if (! tryInBackground (std::move (job), outOfMemory))
    {
        exportRun.running = false;
        exportCancel.reset();
        tellListeners();
    }
}

// Only asks the job to stop. The run still counts as running until exportFinished arrives, so no
// second export can start before then.
void Processor::cancelExport()
{
    if (! exportRun.running || exportCancel == nullptr)
        return;
    exportCancel->exchange (true);
    exportRun.cancelling = true;
    tellListeners();
}

void Processor::exportProgress (double fraction, const juce::String& stage)
{
    // Progress that arrives after the run has ended is dropped.
    if (! exportRun.running)
        return;
    exportRun.progress = fraction;
    exportRun.stage = stage;
    tellListeners();
}

// Ends the run. No outcome means nothing was written because files would be replaced, and the
// record then holds the question and their names.
void Processor::exportFinished (const velmora::ExportPlan& plan, const std::optional<velmora::ExportOutcome>& outcome)
{
    exportRun.running = false;
    exportRun.cancelling = false;
    exportCancel.reset();

    if (! outcome)
    {
        exportRun.replaceQuestion = true;
        exportRun.toReplace = plan.files_to_replace();
    }
    else
    {
        exportRun.summary = juce::String::fromUTF8 (outcome->message.c_str());
        exportRun.cancelled = outcome->cancelled;
        // A cancelled export is no problem, but a file left out is, and so is writing none at all:
        // 3 written and 1 not makes a problem, and the message goes to the status instead of the
        // result.
        exportRun.problem = ! outcome->cancelled && (! outcome->notWritten.empty() || outcome->written.empty());
        exportRun.written = fileNames (outcome->written);
        ++exportRun.count;
        (exportRun.problem ? status : result) = exportRun.summary;
    }
    tellListeners();
}

// Withdraws the question without exporting; the files it named stay as they are.
void Processor::dismissExportResult()
{
    if (! exportRun.replaceQuestion)
        return;
    exportRun.replaceQuestion = false;
    exportRun.toReplace.clear();
    tellListeners();
}

} // namespace vm_app
