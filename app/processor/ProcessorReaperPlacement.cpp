// Where the song lies on the plug-in's REAPER track: which item plays it, at which offset and
// rate, refreshed ten times a second; the content check of a copied file; taking the track's
// audio as the song.

#include "app/processor/Processor.h"

#include "app/reaper/ReaperHost.h"
#include "core/hash/sha256.h"
#include "core/song/loaded_song.h"
#include "core/text/same_file_path.h"
#include "core/text/text_helpers.h"

#include <system_error>

namespace vm_app
{

namespace
{

// The cache is bounded: a project whose track holds ever new files cannot grow it for ever.
constexpr std::size_t mostCachedVerdicts = 256;

bool examinable (const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file (path, error);
}

std::optional<std::uintmax_t> sizeOf (const std::filesystem::path& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size (path, error);
    return error ? std::nullopt : std::optional<std::uintmax_t> (size);
}

} // namespace

bool Processor::inReaper() const
{
    return ! standalone && reaperBridge != nullptr && reaper->connected();
}

void Processor::refreshPlacement (bool force)
{
    const auto current = currentSong().first;
    const auto map = current != nullptr ? current->map : nullptr;
    const double saved = map != nullptr ? map->source.projectOffsetSec : 0.0;
    velmora::Placement found;
    found.songZero = saved;
    std::string notice;
    std::string warning;
    velmora::reaper::ItemHandle item = nullptr;

    if (inReaper() && map != nullptr)
    {
        const bool ownAudio = current->hasAudio && ! current->audioPath.empty();
        const auto songPath = ownAudio ? current->audioPath.string() : map->source.path;
        const auto songSha = map->source.fileSha256.value_or (std::string());
        if (songPath != itemFiles.songPath || songSha != itemFiles.songSha256)
        {
            // A hash still running for the song before is of no use now.
            hashCancel->store (true);
            hashCancel = std::make_shared<std::atomic<bool>> (false);
            itemFiles = ItemFileCache { {}, songPath, songSha };
        }

        // Each question walks REAPER's tracks; without the own track there are no items to ask for.
        const bool onTrack = reaper->track();
        const auto items = onTrack ? reaper->trackItems() : std::vector<velmora::TrackItem>();
        const double length = map->source.durationSec;
        found = velmora::place_song (items, songPath, reaper->playPosition(), saved,
                                     [&] (const velmora::TrackItem& candidate)
                                     { return checkItemFile (candidate, songPath, length, ownAudio, force); });
        notice = found.note;
        warning = found.question;
        if (found.item.has_value())
            item = items[*found.item].item;
        if (! onTrack)
        {
            notice = "Velmora cannot tell which track of the project it is on: song time 0 is put at "
                     + velmora::format_clock_time (saved) + " in the project (the position saved in the map).";
            warning.clear();
        }
    }

    placement.item = item;
    if (! warning.empty() && placement.warning.empty() && result.isEmpty() && status.isEmpty())
        result = juce::String::fromUTF8 (notice.c_str());
    placement.warning = warning;

    const double rate = inReaper() ? reaper->playRate() : 1.0;
    const bool rateChanged = rate != placement.hostRate;
    placement.hostRate = rate;
    hostRate.store (rate);

    const bool noticeChanged = notice != placement.notice;
    placement.notice = notice;
    if (found.songZero != placementOffset || found.rate != placementScale)
    {
        placementOffset = found.songZero;
        placementScale = found.rate;
        liveClick.setPlacement (placementOffset, placementScale);
        // The next follow step moves the playhead even when the host has not moved.
        lastFollowedHostTime = -1e300;
        tellListeners();
    }
    else if (noticeChanged || rateChanged)
        tellListeners();
}

velmora::ItemFile Processor::checkItemFile (const velmora::TrackItem& item, const std::string& songPath, double songLength,
                                            bool ownAudio, bool force)
{
    auto& verdicts = itemFiles.verdicts;
    if (const auto cached = verdicts.find (item.file); cached != verdicts.end())
        if (! force || cached->second != velmora::ItemFile::comparing)
            return cached->second;

    const std::filesystem::path file (item.file);
    auto verdict = velmora::ItemFile::other;
    if (velmora::same_file_path (file, songPath))
        verdict = velmora::ItemFile::same;
    else if (! itemFiles.songSha256.empty() && item.could_play_song (songLength) && examinable (file))
    {
        const auto itemSize = ownAudio ? sizeOf (file) : std::nullopt;
        const auto songSize = ownAudio ? sizeOf (songPath) : std::nullopt;
        if (itemSize.has_value() && songSize.has_value() && *itemSize != *songSize)
            verdict = velmora::ItemFile::other;
        else if (force)
        {
            const auto sha = velmora::sha256_file (file, hashCancel.get());
            verdict = sha.has_value() && *sha == itemFiles.songSha256 ? velmora::ItemFile::copy : velmora::ItemFile::other;
        }
        else
            verdict = velmora::ItemFile::comparing;
    }

    if (verdicts.size() > mostCachedVerdicts)
        verdicts.clear();
    verdicts[item.file] = verdict;
    if (verdict != velmora::ItemFile::comparing)
        return verdict;
    // The job's continuation finds the pending verdict; one that cannot start settles it at once.
    compareInBackground (item.file, itemFiles.songSha256);
    return verdicts[item.file];
}

void Processor::compareInBackground (const std::string& path, const std::string& expectedSha256)
{
    const auto settle = [path, expectedSha256] (Processor& processor, bool same)
    {
        if (processor.itemFiles.songSha256 != expectedSha256)
            return;
        const auto cached = processor.itemFiles.verdicts.find (path);
        if (cached == processor.itemFiles.verdicts.end() || cached->second != velmora::ItemFile::comparing)
            return;
        cached->second = same ? velmora::ItemFile::copy : velmora::ItemFile::other;
        processor.refreshPlacement (false);
    };
    try
    {
        inBackground ([path, expectedSha256, cancel = hashCancel, settle]() -> Continuation
                      {
                          const auto sha = velmora::sha256_file (std::filesystem::path (path), cancel.get());
                          const bool same = sha.has_value() && *sha == expectedSha256;
                          return [settle, same] (Processor& processor) { settle (processor, same); };
                      },
                      // A hash that ran out of memory could not tell the copy: another file, as without a thread.
                      [settle] (Processor& processor) { settle (processor, false); });
    }
    catch (const std::system_error&)
    {
        // Without a thread the file cannot be compared, which counts as another file.
        itemFiles.verdicts[path] = velmora::ItemFile::other;
    }
}

bool Processor::takeTrackAudio()
{
    if (! inReaper())
        return false;
    if (! reaper->track())
    {
        setStatus ("Velmora cannot tell which track of the project it is on, so it cannot take that track's audio. "
                   "Use Open, or drop the song on Velmora.");
        return false;
    }
    const auto audio = velmora::describe_unusable_items (reaper->trackItems(), reaper->playPosition(), {});
    trackAudioText = juce::String::fromUTF8 (audio.note.c_str());
    if (audio.path.empty())
    {
        setStatus (trackAudioText);
        return false;
    }
    trackAudioPath = audio.path;
    openSong (audio.path);
    return true;
}

} // namespace vm_app
