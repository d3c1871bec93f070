/*
 * Supplies the pieces of a helper run: the hash of the audio, the request that carries it, the
 * user texts for the codes that come back, and the sweep of temporary files. The hash comes first,
 * because helper_request takes it as a finished text. Reading the audio fails with an OpenError
 * worded by helper_error_text, or with OpenCancelled, while the sweep reports nothing to its
 * caller.
 */
#include "core/song/helper_client.h"

#include "core/decoder/identity_texts.h"
#include "core/hash/sha256.h"
#include "core/platform/cpu_cores.h"
#include "core/platform/paths.h"
#include "core/platform/text_conversion.h"
#include "core/song/audio_candidates.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

namespace velmora
{

std::string helper_stage_text (std::string_view code)
{
    static constexpr std::pair<std::string_view, std::string_view> texts[] = {
        { "wait", "Waiting for another analysis of this file" },
        { "decode", "Reading the audio" },
        { "resample", "Resampling the audio" },
        { "mel", "Computing the spectrogram" },
        { "infer", "Finding the beats" },
        { "features", "Finding the transients" },
        { "lanes", "Finding the hits (kick, snare, hi-hat, bass)" },
        { "vocals", "Finding where someone sings" },
        { "publish", "Saving the analysis" },
    };
    for (const auto& [known, text] : texts)
        if (known == code)
            return std::string (text);
    return std::string (code);
}

std::string helper_error_text (std::string_view code, std::string_view message)
{
    // Stands for any code not matched below: an unknown code with the message "x" gives "The
    // analysis failed. x".
    std::string sentence = "The analysis failed.";
    if (code == "E_DECODE")
        sentence = "The audio file could not be read.";
    else if (code == "E_MODEL")
        sentence = "The analysis model could not be loaded.";
    else if (code == "E_INFER")
        sentence = "The analysis failed while the model was running.";
    else if (code == "E_IO")
        sentence = "A file could not be read or written during the analysis.";
    else if (code == "E_REQUEST")
        sentence = "The analysis helper did not understand what it was asked.";
    if (! message.empty())
        sentence += " " + std::string (message);
    return sentence;
}

OpenError audio_read_error (const std::filesystem::path& path, std::string_view detail)
{
    // The detail is joined on as it is, so it must bring its own leading space. The path is made
    // valid UTF-8 first because a file name may hold any bytes.
    return OpenError ("E_DECODE", helper_error_text ("E_DECODE", make_valid_utf8 (path.native()) + std::string (detail)));
}

std::string file_sha256 (const std::filesystem::path& path, const std::atomic<bool>* cancelled)
{
    std::ifstream in (long_path (path, 0), std::ios::binary);
    if (! in.is_open())
        throw audio_read_error (path, " cannot be opened for reading.");
    std::vector<char> piece (1048576);
    Sha256 hash;
    while (in)
    {
        // Read before each piece, so a cancel waits for at most one piece of the file.
        if (cancelled != nullptr && cancelled->load())
            throw OpenCancelled();
        in.read (piece.data(), static_cast<std::streamsize> (piece.size()));
        // The last read usually comes up short and sets the fail state, yet its bytes count: 2.5
        // MiB arrive as 1048576, 1048576 and 524288 bytes. They are hashed here, before the loop
        // looks at the stream again.
        hash.update (piece.data(), static_cast<std::size_t> (in.gcount()));
    }
    // The loop also stops on a read failure. Without this test the hash of a part of the file
    // would pass for the hash of the whole.
    if (in.bad() || ! in.eof())
        throw audio_read_error (path, " could not be read to its end.");
    return hash.hex_digest();
}

namespace
{

void remove_entry (const std::filesystem::path& entry) noexcept
{
    std::error_code error;
    // symlink_status does not follow links, so a link to a folder is removed as a link and the
    // folder it points to keeps its content.
    if (std::filesystem::is_directory (std::filesystem::symlink_status (entry, error)))
    {
        for (std::filesystem::directory_iterator it (entry, error), end; ! error && it != end; it.increment (error))
            remove_entry (it->path());
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            // Only "not empty" and "permission denied" are tried again, up to ten times without a
            // pause. An entry that is already gone returns false without an error, which ends the
            // loop too.
            if (std::filesystem::remove (entry, error) || (error != std::errc::directory_not_empty
                                                           && error != std::errc::permission_denied))
                return;
        }
        return;
    }
    std::filesystem::remove (entry, error);
}

} // namespace

void remove_helper_leftovers (const std::filesystem::path& cache_root, std::uint32_t pid) noexcept
{
    try
    {
        // The dash keeps process 12 from matching the entries of process 123.
        const std::string prefix = std::to_string (pid) + "-";
        // Gathered before anything is removed, so the walk over tmp is not disturbed by its own
        // removals.
        std::vector<std::filesystem::path> found;
        std::error_code error;
        for (std::filesystem::directory_iterator it (cache_root / "tmp", error), end; ! error && it != end;
             it.increment (error))
            if (it->path().filename().native().starts_with (prefix))
                found.push_back (it->path());
        for (const auto& entry : found)
            remove_entry (entry);
    }
    catch (...)
    {
        // A sweep that runs out of memory leaves the rest for the helper's own cleanup.
    }
}

std::int32_t helper_thread_count (std::int32_t threads, int physical_cores) noexcept
{
    if (threads >= 1)
        return threads;
    // 0 cores give 1, 6 give 3, and 16 give 8, cut to 4. A count set in the options is returned
    // above without the upper limit.
    return std::clamp (physical_cores / 2, 1, 4);
}

Json helper_request (const std::filesystem::path& audioPath, const OpenOptions& options, const std::string& fileSha)
{
    Json request = Json::object();
    request.set ("protocol", 1);
    request.set ("cmd", "analyze");
    request.set ("requestId", random_uuid());
    request.set ("in", to_utf8 (audioPath));
    request.set ("cacheRoot", to_utf8 (normalised_path (options.cacheRoot)));
    request.set ("model", options.model);
    request.set ("threads", static_cast<std::int64_t> (helper_thread_count (options.threads, usable_core_count())));
    // An empty folder leaves the member out instead of sending an empty path; vocals likewise is
    // sent only when it is wanted.
    if (! options.modelsFolder.empty())
        request.set ("modelDir", to_utf8 (normalised_path (options.modelsFolder)));
    if (options.findVocals)
        request.set ("vocals", true);
    request.set ("views", static_cast<std::int64_t> (options.views));
    request.set ("fileSha", fileSha);
    return request;
}

} // namespace velmora
