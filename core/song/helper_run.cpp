/*
 * Runs the analysis helper for one audio file and turns its output into a HelperResult or an
 * exception. The file is checked and hashed, the child is started with the request, and LineCutter
 * splits its output into lines that read_helper_event gathers in HelperEvents; the outcome is
 * judged only once the process has ended. The running child sits in helperProcess, which is set,
 * dropped and moved out under jobMutex, while reading goes on without the lock. Sound bands come
 * from a cached folder or, failing that, from such a run.
 */
#include "core/audio/audio_bytes.h"
#include "core/audio/audio_file.h"
#include "core/beatmap/evidence.h"
#include "core/files/files.h"
#include "core/platform/text_conversion.h"
#include "core/similar/cached_sound_bands.h"
#include "core/song/audio_candidates.h"
#include "core/song/song_job.h"
#include "core/song/song_texts.h"
#include "core/text/utf8.h"

#include <array>
#include <utility>

namespace velmora
{

namespace
{

// A line longer than this is dropped up to its end, so a runaway program at the helper's path
// cannot fill memory with one endless line.
constexpr std::size_t longest_line = 1048576;

// Null both when the member is absent and when it is not a text. The pointer leads into the
// object, so it must not outlive it.
const std::string* text_member (const Json& object, std::string_view key)
{
    const Json* member = object.find (key);
    return member != nullptr && member->kind() == Json::Kind::text ? &member->as_text() : nullptr;
}

bool flag_member (const Json& object, std::string_view key, bool otherwise)
{
    const Json* member = object.find (key);
    return member != nullptr && member->kind() == Json::Kind::boolean ? member->as_bool() : otherwise;
}

// The caller must have made sure that "cacheDir" is a text, since it is dereferenced unchecked;
// run_helper_once does so.
HelperResult result_of (const Json& done)
{
    HelperResult result;
    result.cache_dir = *text_member (done, "cacheDir");
    result.published = flag_member (done, "published", true);
    result.from_cache = flag_member (done, "fromCache", false);
    if (const auto* sha = text_member (done, "fileSha"))
        result.file_sha = *sha;
    if (const Json* vocals = done.find ("vocals"); vocals != nullptr && vocals->kind() == Json::Kind::object)
    {
        // A folder wins over a "missing" text when both are present. With neither, both fields
        // stay empty.
        if (const auto* folder = text_member (*vocals, "cacheDir"))
        {
            result.vocals_dir = std::filesystem::path (*folder);
            result.vocals_published = flag_member (*vocals, "published", true);
        }
        else if (const auto* missing = text_member (*vocals, "missing"))
            result.vocals_missing = *missing;
    }
    return result;
}

// Cuts the complete lines off the front of the pending bytes and hands them on.
class LineCutter
{
public:
    explicit LineCutter (HelperEvents& events_) : events (events_) {}

    // Pieces may end anywhere in a line: "ab" followed by "c\nd" hands on "abc" and keeps "d" for
    // the next call.
    void add (const char* bytes, std::size_t count)
    {
        pending.append (bytes, count);
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find ('\n', start)) != std::string::npos; start = end + 1)
        {
            // This newline ends the overlong line, so its tail is thrown away and the next line is
            // handled normally again.
            if (dropping)
                dropping = false;
            else
                hand_on (pending.substr (start, end - start));
        }
        pending.erase (0, start);
        // Only the unfinished rest is measured, so pending never grows past the limit by more than
        // one piece. While dropping, it fills and is cleared again until a newline comes.
        if (pending.size() > longest_line)
        {
            pending.clear();
            dropping = true;
        }
    }

    // Call once after the last piece: the final line may lack its newline. An empty rest is
    // ignored by read_helper_event.
    void finish()
    {
        if (! dropping)
            SongJob::read_helper_event (pending, events);
        pending.clear();
    }

private:
    void hand_on (std::string line)
    {
        // Lines may end in "\r\n"; a lone "\r" becomes an empty line, which is ignored.
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        SongJob::read_helper_event (line, events);
    }

    HelperEvents& events;
    std::string pending;
    bool dropping = false;
};

} // namespace

// A line that is not a JSON object with a text "ev", or whose "ev" is unknown, is skipped, so
// stray output does not fail the run.
void SongJob::read_helper_event (const std::string& line, HelperEvents& events)
{
    if (line.empty())
        return;
    Json event;
    try
    {
        event = Json::parse (line, 65);
    }
    catch (const std::exception&)
    {
        return;
    }
    if (event.kind() != Json::Kind::object)
        return;
    const auto* ev = text_member (event, "ev");
    if (ev == nullptr)
        return;
    if (*ev == "progress")
    {
        const auto* stage = text_member (event, "stage");
        const Json* pct = event.find ("pct");
        // Stays -1 when "pct" is absent, not a whole number or too large for an int. A value that
        // fits is passed on without being held to 0 to 100.
        int percent = -1;
        if (pct != nullptr && pct->kind() == Json::Kind::whole
            && std::in_range<int> (pct->as_int()))
            percent = static_cast<int> (pct->as_int());
        if (events.progress)
            events.progress (helper_stage_text (stage != nullptr ? *stage : std::string()), percent);
    }
    else if (*ev == "error")
    {
        const auto* code = text_member (event, "code");
        const auto* message = text_member (event, "msg");
        // An error event without a code counts as "E_IO", so it still fails the run.
        events.error.emplace (code != nullptr ? *code : "E_IO", message != nullptr ? *message : std::string());
    }
    else if (*ev == "done")
        events.done = std::move (event);
}

HelperResult SongJob::run_helper (const std::filesystem::path& audioPath, const OpenOptions& options,
                                  const ProgressFn& progress)
{
    return run_helper_once (audioPath, options, progress);
}

namespace
{

/** A song whose header already tells that it cannot fit, in the share of the memory the
    helper's decode may take, or that it is longer than a map admits, is refused before its file
    is hashed whole. */
void refuse_before_hashing (const std::filesystem::path& audioPath, const std::atomic<bool>& cancelled)
{
    try
    {
        FileBytes header (audioPath, false);
        // Lets a cancel interrupt the header check too; the AudioStopped it leads to becomes
        // OpenCancelled below.
        header.stop_when ([&cancelled] { return cancelled.load(); });
        check_audio_fits (header, to_utf8 (audioPath.filename()), 2, evidence_longest_song_seconds);
    }
    catch (const AudioStopped&)
    {
        throw OpenCancelled();
    }
    catch (const SongTooLong& error)
    {
        // The file was read: it is only too long.
        throw OpenError ("E_DECODE", error.what());
    }
    catch (const AudioError& error)
    {
        throw OpenError ("E_DECODE", helper_error_text ("E_DECODE", error.what()));
    }
    catch (const FileError&)
    {
        // The hash names a file that cannot be read.
    }
}

} // namespace

HelperResult SongJob::run_helper_once (const std::filesystem::path& audioPath, const OpenOptions& options,
                                       const ProgressFn& progress)
{
    if (! is_existing_file (options.helperPath))
        throw OpenError ("E_IO", "The analysis helper (vm-worker) was not found at "
                                     + make_valid_utf8 (options.helperPath.native())
                                     + ". Velmora cannot analyse a song without it.");
    report (progress, "Starting the analysis");
    // The request carries the path as UTF-8 text; other bytes would name another file.
    if (! is_valid_utf8 (audioPath.native()))
        throw OpenError ("E_IO", "The name of the audio file " + make_valid_utf8 (audioPath.native())
                                     + " is not UTF-8 text, so it cannot be analysed. Rename the file and try again.");
    refuse_before_hashing (audioPath, cancelled);
    const std::string line = helper_request (audioPath, options, file_sha256 (audioPath, &cancelled)).dump() + "\n";

    std::string startError;
    ChildProcess* helper = nullptr;
    {
        const std::lock_guard<std::mutex> hold (jobMutex);
        // The flag is read under the same lock that stores the process, so a cancel already set
        // means that no helper is started.
        if (! cancelled.load())
        {
            helperProcess.reset();
            helperProcess = ChildProcess::start (options.helperPath, { "run" }, line, startError);
            // Reading uses this pointer without the lock, since it may last as long as the helper
            // runs. It relies on helperProcess keeping the object until it is moved out below.
            helper = helperProcess.get();
        }
    }
    // Must come before the null test: a start skipped by a cancel also leaves helper null and
    // would be reported as a failed start.
    throw_if_cancelled();
    if (helper == nullptr)
        throw OpenError ("E_IO", "The analysis helper could not be started. " + startError);

    const std::uint32_t pid = helper->pid();
    HelperEvents events { progress, std::nullopt, std::nullopt };
    std::optional<std::uint32_t> exitCode;
    std::unique_ptr<ChildProcess> ended;
    try
    {
        LineCutter cutter (events);
        std::array<char, 4096> piece {};
        for (std::ptrdiff_t n; (n = helper->read (piece.data(), piece.size())) > 0;)
            cutter.add (piece.data(), static_cast<std::size_t> (n));
        cutter.finish();
    }
    catch (...)
    {
        // Reached, for example, when the progress callback throws. The child is let go under the
        // lock before the exception travels on.
        const std::lock_guard<std::mutex> hold (jobMutex);
        helperProcess.reset();
        throw;
    }
    // Ended but not reaped: its process id stays taken while the leftovers are swept.
    (void) helper->wait_until_ended();
    {
        // Moving it out empties helperProcess, so whoever takes the lock next no longer finds the
        // ended process.
        const std::lock_guard<std::mutex> hold (jobMutex);
        ended = std::move (helperProcess);
    }

    // A cancel wins over whatever the helper reported, even a complete done event.
    if (cancelled.load())
    {
        remove_helper_leftovers (normalised_path (options.cacheRoot), pid);
        ended.reset();
        throw OpenCancelled();
    }
    exitCode = ended->wait (0);
    ended.reset();

    // An error event outweighs a done event, whichever came first. The exit code decides nothing;
    // it only appears in the last message.
    if (events.error.has_value())
        throw OpenError (events.error->first, helper_error_text (events.error->first, events.error->second));
    if (events.done.has_value() && text_member (*events.done, "cacheDir") != nullptr)
        return result_of (*events.done);
    // Widened to 64 bits so that -1 for an unknown code differs from an exit code of 4294967295.
    throw OpenError ("E_IO", "The analysis helper stopped without a result (exit code "
                                 + std::to_string (exitCode.has_value() ? static_cast<std::int64_t> (*exitCode) : -1)
                                 + ").");
}

SoundBands SongJob::read_sound_bands (const BeatMap& map, const std::filesystem::path& audioPath,
                                      const OpenOptions& options, const ProgressFn& progress)
{
    throw_if_cancelled();
    // With a cached folder the audio file is not needed, so its absence matters only inside the
    // branch.
    auto folder = find_cached_sound_bands (map, options.cacheRoot);
    if (! folder.has_value())
    {
        if (audioPath.empty() || ! is_existing_file (audioPath))
            throw OpenError ("E_IO", "The song's audio file is not here, so the sound of the song cannot be measured. "
                                     "Find similar by rhythm still works.");
        // Works on a copy with vocals off and a single view, because only mel_bands.npy is read
        // from the result.
        OpenOptions oneView = options;
        oneView.findVocals = false;
        oneView.views = 1;
        const auto result = run_helper (audioPath, oneView, progress);
        throw_if_cancelled();
        folder = result.cache_dir;
    }
    report (progress, "Reading the sound of the song");
    try
    {
        // The qualifier is needed: inside the class the plain name finds this method, not the
        // function that reads the file.
        return velmora::read_sound_bands (*folder / "mel_bands.npy");
    }
    catch (const std::exception& error)
    {
        throw OpenError ("E_IO", "The sound of the song could not be read from the cache. " + make_valid_utf8 (error.what()));
    }
}

} // namespace velmora
