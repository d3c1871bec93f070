// The plug-in's saved state as a host hands it over: the song container (its records, the
// place of the audio and the lengths that frame them) and the UI block after it. The readers
// refuse damaged bytes with one sentence; a processor given the bytes never throws, hands an
// accepted state back as given until it has installed it, a state it gives back reads as the
// map it was given, and given back to it again, comes back the same.

#include "app/state/SongContainer.h"
#include "app/state/UiBlock.h"
#include "core/beatmap/beat_map.h"
#include "core/checks/map_checks.h"
#include "core/document/beat_map_file.h"
#include "core/document/schema_error.h"
#include "tests/fuzz/fuzz_app_support.h"
#include "tests/fuzz/fuzz_support.h"

#include <optional>

using velmora_fuzz::require;

namespace
{

/** The map of a song part, or none when the part is refused. */
std::optional<velmora::BeatMap> mapOf (std::span<const std::uint8_t> part)
{
    try
    {
        auto map = vm_app::readSongContainer (part);
        (void) vm_app::readSongContainerPath (part);
        return map;
    }
    catch (const velmora::SchemaError& error)
    {
        const std::string_view sentence (error.what());
        require (! sentence.empty() && sentence.back() == '.', "a refusal that is not a sentence");
        return std::nullopt;
    }
}

std::optional<std::string> textOf (const std::optional<velmora::BeatMap>& map)
{
    return map.has_value() ? std::optional (velmora::beat_map_to_text (*map)) : std::nullopt;
}

/** The song part of a chunk. */
std::span<const std::uint8_t> songPart (const std::vector<std::uint8_t>& chunk)
{
    return { chunk.data(), vm_app::songStateLength (chunk.data(), chunk.size()) };
}

bool same (std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end());
}

std::vector<std::uint8_t> stateOf (vm_app::Processor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    return { bytes, bytes + block.getSize() };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    velmora_fuzz::setUpJuce();
    static auto* const processor = &velmora_fuzz::keptForTheRun (velmora::test::make_plugin());

    const auto partLength = vm_app::songStateLength (data, size);
    require (partLength <= size, "a song part longer than the chunk");
    const std::span<const std::uint8_t> part (data, partLength);
    (void) vm_app::readUiBlock (data, size);
    (void) vm_app::readClickBlock (data, size);
    const auto read = mapOf (part);
    const bool noSong = part.size() == 4 && std::equal (part.begin(), part.end(), "VLM0");
    const bool accepted = noSong || (read.has_value() && velmora::check_beat_map (*read).empty());

    try
    {
        processor->setStateInformation (data, static_cast<int> (size));
        // Before the message loop installs it, the host gets back what it gave.
        if (size >= 4 && accepted)
            require (same (songPart (stateOf (*processor)), part), "an accepted state is not handed back as given");
        velmora_fuzz::drainMessages();

        const auto after = stateOf (*processor);
        if (accepted && ! noSong)
            require (textOf (mapOf (songPart (after))) == textOf (read), "a state written again reads as another map");

        processor->setStateInformation (after.data(), static_cast<int> (after.size()));
        velmora_fuzz::drainMessages();
        require (same (songPart (stateOf (*processor)), songPart (after)), "a state given back changes on its way round");
    }
    catch (...)
    {
        require (false, "the processor threw on a state");
    }
    return 0;
}
