/*
 * Lists, in order of preference, the paths where a map's audio may lie, and holds the path helpers
 * for that. audio_candidates never looks at the disk; is_existing_file offers that test
 * separately. Recorded paths may come from another system, so their file names are cut out as
 * text.
 */
#include "core/song/audio_candidates.h"

#include "core/text/text_helpers.h"

#include <array>
#include <string_view>
#include <system_error>

namespace velmora
{

namespace
{

std::string ascii_upper (std::string text)
{
    for (auto& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char> (c - 'a' + 'A');
    return text;
}

// Outside input names a file only as an absolute path; a relative one would resolve against the
// program's working folder, so it counts by its file name in the folder only.
void add_recorded (std::vector<std::filesystem::path>& candidates, const std::filesystem::path& recorded,
                   const std::filesystem::path& folder)
{
    // An absolute path gives two candidates, which also finds audio that moved along with its
    // folder: /old/a.wav with the folder /new gives /old/a.wav, then /new/a.wav.
    if (recorded.is_absolute())
        candidates.push_back (recorded);
    if (! folder.empty())
    {
        const auto name = recorded_file_name (recorded.native());
        if (! name.empty())
            candidates.push_back (folder / name);
    }
}

} // namespace

std::string audio_extension (const std::filesystem::path& path)
{
    return ascii_lower (path.filename().extension().native());
}

bool is_existing_file (const std::filesystem::path& path)
{
    std::error_code error;
    // With an error code the call returns false instead of throwing when the status cannot be
    // read.
    return ! path.empty() && std::filesystem::is_regular_file (path, error);
}

std::filesystem::path normalised_path (const std::filesystem::path& path)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute (path, error);
    if (error)
        return path;
    // Works on the text alone, so links are not followed and the path need not exist.
    return absolute.lexically_normal();
}

std::string recorded_file_name (const std::string& recordedPath)
{
    // Both separators are sought because std::filesystem takes a backslash as an ordinary
    // character outside Windows. A path ending in a separator gives an empty name, which the
    // callers here test for.
    const auto cut = recordedPath.find_last_of ("/\\");
    return cut == std::string::npos ? recordedPath : recordedPath.substr (cut + 1);
}

std::vector<std::filesystem::path> audio_candidates (const BeatMap& map, const std::filesystem::path& mapPath,
                                                     const std::optional<std::filesystem::path>& audioPath,
                                                     const std::filesystem::path& folder,
                                                     const std::filesystem::path& audioHint)
{
    if (audioPath.has_value())
        return { *audioPath };

    std::vector<std::filesystem::path> candidates;
    const std::filesystem::path source (map.source.path);
    // A hint equal to the source would only repeat it.
    if (! audioHint.empty() && audioHint != source)
    {
        const auto hintName = recorded_file_name (audioHint.native());
        // Unlike the recorded source, an absolute hint is not also tried by its name in the
        // folder.
        if (audioHint.is_absolute())
            candidates.push_back (audioHint);
        else if (! folder.empty() && ! hintName.empty())
            candidates.push_back (folder / hintName);
    }
    if (! source.empty())
        add_recorded (candidates, source, folder);
    if (! mapPath.empty())
    {
        static constexpr std::array<std::string_view, 5> extensions { ".wav", ".flac", ".mp3", ".aiff", ".aif" };
        // Only the last extension is replaced: song.v2.json gives song.v2.wav, then song.v2.WAV,
        // and so on.
        for (const auto extension : extensions)
        {
            // File systems here tell SONG.WAV from song.wav, so a folder copied from Windows
            // may hold either.
            candidates.push_back (std::filesystem::path (mapPath).replace_extension (std::string (extension)));
            candidates.push_back (std::filesystem::path (mapPath).replace_extension (ascii_upper (std::string (extension))));
        }
    }
    return candidates;
}

} // namespace velmora
