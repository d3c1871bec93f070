#include "app/processor/Processor.h"

#include "app/state/UiBlock.h"
#include "core/beatmap/beat_map.h"
#include "core/checks/map_checks.h"
#include "core/song/loaded_song.h"
#include "core/song/problem_summary.h"
#include "core/text/utf8.h"

#include <cstring>

namespace vm_app
{

namespace
{

const auto noSong = std::make_shared<const StateBytes> (StateBytes::of ({ 'V', 'L', 'M', '0' }));

/** What a received song part holds, or the sentence why it cannot be shown. */
struct ReadState
{
    std::shared_ptr<const velmora::BeatMap> map;
    std::string path;
    std::string refusal; ///< empty when the part can be installed
};

ReadState readSongPart (std::span<const std::uint8_t> part)
{
    ReadState read;
    if (part.size() == 4 && std::memcmp (part.data(), "VLM0", 4) == 0)
        return read;
    try
    {
        auto map = readSongContainer (part);
        if (const auto problems = velmora::check_beat_map (map); ! problems.empty())
        {
            read.refusal = "The beat map saved in the project is not valid and is not shown. "
                           + velmora::describe_problems (problems);
            return read;
        }
        read.path = readSongContainerPath (part);
        read.map = std::make_shared<const velmora::BeatMap> (std::move (map));
    }
    catch (const std::exception& error)
    {
        read.refusal = error.what();
    }
    catch (...)
    {
        read.refusal = "The saved state of the plugin is damaged.";
    }
    return read;
}

/** The chunk the host stores: the song part, then the UI block, copied once into its block. */
void writeChunk (juce::MemoryBlock& destination, const StateBytes& part, const std::vector<std::uint8_t>& block)
{
    const auto partSize = part.size();
    destination.setSize (partSize + block.size());
    auto* bytes = static_cast<std::uint8_t*> (destination.getData());
    part.copyTo (bytes);
    if (! block.empty())
        std::memcpy (bytes + partSize, block.data(), block.size());
}

} // namespace

Processor::StatePart Processor::songState()
{
    StatePart kept;
    std::uint64_t keptFor = 0;
    {
        const std::lock_guard<std::mutex> lock (pendingLock);
        if (const auto part = pending.bytes(); ! part.empty())
            return std::make_shared<const StateBytes> (StateBytes::of ({ part.begin(), part.end() }));
        kept = keptState;
        keptFor = keptRevision;
    }

    const auto [current, revision] = currentSong();
    // A state that could not be shown goes back to the host unchanged until the user opens or
    // edits a song, so that saving the project does not lose what the host gave.
    if (kept != nullptr && revision == keptFor)
        return kept;
    if (current == nullptr || current->map == nullptr)
        return noSong;

    auto path = statePath (*current);
    // A path that is not UTF-8 would make the whole state unreadable; the map's own record of
    // its audio stands in for it then.
    if (! velmora::is_valid_utf8 (path))
        path.clear();
    const std::lock_guard<std::mutex> lock (stateCacheLock);
    if (stateCacheRevision != revision)
    {
        stateCache = std::make_shared<const StateBytes> (writeSongContainerPieces (*current->map, path, stateEncoder));
        stateCacheRevision = revision;
    }
    return stateCache;
}

void Processor::getStateInformation (juce::MemoryBlock& destination)
{
    {
        const std::lock_guard<std::mutex> lock (pendingLock);
        if (pending.chunk != nullptr)
        {
            destination.setSize (pending.chunk->size());
            pending.chunk->copyTo (static_cast<std::uint8_t*> (destination.getData()));
            return;
        }
    }
    StatePart part;
    try
    {
        part = songState();
    }
    catch (const std::exception&)
    {
        // A map the writer refuses never reaches the history. Should one do so, the host gets
        // its last state back: JUCE hands over an empty block, and an empty one is stored.
        jassertfalse;
        const std::lock_guard<std::mutex> lock (stateCacheLock);
        if (lastPart != nullptr)
            writeChunk (destination, *lastPart, lastBlock);
        return;
    }

    UiLayout layout;
    ClickSettings click;
    {
        const std::lock_guard<std::mutex> lock (pendingLock);
        if (pending.chunk != nullptr)
        {
            layout = pending.layout;
            click = pending.click;
        }
    }
    if (! layout.present)
    {
        layout = layoutForState();
        layout.present = true;
    }
    if (standalone)
        click = {};
    else if (! click.present)
        click = { player.click_beats.load(), player.click_hits.load(), player.beat_level.load(), player.hit_level.load(),
                  player.click_markers.load(), player.marker_level.load(), true };

    auto block = writeUiBlock (layout, click);
    writeChunk (destination, *part, block);
    const std::lock_guard<std::mutex> lock (stateCacheLock);
    // Shared with the cache rather than copied: the song part may hold megabytes of kept members.
    lastPart = std::move (part);
    lastBlock = std::move (block);
}

void Processor::keepRefused (std::span<const std::uint8_t> part)
{
    const auto [current, revision] = currentSong();
    if (current != nullptr && current->map != nullptr)
        return;
    const std::lock_guard<std::mutex> lock (pendingLock);
    keptState = std::make_shared<const StateBytes> (StateBytes::of ({ part.begin(), part.end() }));
    keptRevision = revision;
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 4)
        return;
    // Only bounded steps here, on the host's thread: the bytes are taken, the records' framing
    // and the UI block found; the song part is read and checked on a job, and installed on the
    // message thread. Until then a fetch gives the host its own bytes back.
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    const auto size = static_cast<std::size_t> (sizeInBytes);
    auto chunk = std::make_shared<const StateBytes> (StateBytes::of ({ bytes, bytes + size }));
    const auto partLength = songStateLength (bytes, size);
    const auto layout = readUiBlock (bytes, size);
    const auto click = readClickBlock (bytes, size);
    std::uint64_t generation = 0;
    {
        const std::lock_guard<std::mutex> lock (pendingLock);
        pending.chunk = chunk;
        pending.partLength = partLength;
        pending.read = false;
        pending.map = nullptr;
        pending.path.clear();
        pending.layout = layout;
        pending.click = click;
        generation = ++pending.generation;
        keptState = nullptr;
    }
    {
        const std::lock_guard<std::mutex> lock (stateCacheLock);
        lastPart = std::move (chunk);
        lastBlock.clear();
    }
    postToOwner (link, [generation] (Processor& owner) { owner.readPendingState (generation); });
}

bool Processor::stateArriving()
{
    const std::lock_guard<std::mutex> lock (pendingLock);
    return pending.chunk != nullptr;
}

void Processor::readPendingState (std::uint64_t generation)
{
    StatePart chunk;
    std::size_t partLength = 0;
    {
        const std::lock_guard<std::mutex> lock (pendingLock);
        if (pending.generation != generation || pending.chunk == nullptr)
            return;
        chunk = pending.chunk;
        partLength = pending.partLength;
    }
    (void) tryInBackground (
        [chunk, partLength, generation]() -> Continuation
        {
            auto read = std::make_shared<ReadState> (readSongPart ({ chunk->pieces.front()->data(), partLength }));
            return [read, generation] (Processor& owner)
            {
                StatePart chunk;
                {
                    const std::lock_guard<std::mutex> lock (owner.pendingLock);
                    // A newer state has arrived meanwhile: its own job reads it.
                    if (owner.pending.generation != generation || owner.pending.chunk == nullptr)
                        return;
                    if (read->refusal.empty())
                    {
                        owner.pending.map = read->map;
                        owner.pending.path = read->path;
                        owner.pending.read = true;
                    }
                    else
                    {
                        chunk = owner.pending.chunk;
                        owner.pending = {};
                        owner.pending.generation = generation;
                    }
                }
                if (read->refusal.empty())
                {
                    owner.applyPendingState();
                    return;
                }
                // Kept rather than dropped when no song is open, so that the project's map
                // survives the next save of the project; an open song stays what the host
                // saves. The user hears why.
                const auto& given = *chunk->pieces.front();
                owner.keepRefused ({ given.data(), keptSongPartLength (given.data(), given.size()) });
                owner.progress.error = read->refusal;
                owner.tellListeners();
            };
        });
}

} // namespace vm_app
