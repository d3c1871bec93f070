// The plug-in's saved state as a host hands it over: the song container (its records, the
// place of the audio and the lengths that frame them) and the UI block after it. The readers
// refuse damaged bytes with one sentence; a processor given the bytes never throws, hands an
// accepted state back as given until it has installed it, a state it gives back reads as the
// map it was given, that map is saved as a file that reads, and given back to it again, the
// state comes back the same. An input that costs more than a map of its size needs
// (scripts/fuzz sets the limit of one allocation) is a finding.
//
// The map and the lanes are gzip members whose CRC the reader checks, so a custom mutator
// unpacks a record (or the UI block's text, or a byte array of the evidence), changes it
// (a record mostly as JSON values, so that it still reads) and packs it again as the processor
// writes it; a crossover takes each record from either input.

#include "app/state/SongContainer.h"
#include "app/state/UiBlock.h"
#include "core/beatmap/beat_map.h"
#include "core/checks/map_checks.h"
#include "core/document/beat_map_file.h"
#include "core/document/migration.h"
#include "core/document/schema_error.h"
#include "tests/fuzz/fuzz_app_support.h"
#include "tests/fuzz/fuzz_json_values.h"
#include "tests/fuzz/fuzz_state_chunk.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstring>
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

/** Whether a map file of this text reads (what velmora-check reads). */
bool fileReads (const std::string& text)
{
    try
    {
        (void) velmora::beat_map_from_json (velmora::migrate_beat_map_json (velmora::parse_beat_map_text (text)));
        return true;
    }
    catch (const velmora::SchemaError&)
    {
        return false;
    }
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

/** How long a record's text may grow: mostly to the reader's unpacking limit, since a repeat
    that reaches the limit stops there and what is longer is refused unread; now and then a
    little past it, so that the refusal is reached too. */
std::size_t recordTextLimit (velmora_fuzz::Random& random)
{
    return vm_app::stateRecordLimit + (velmora_fuzz::pick (random, 4) == 0 ? 4096 : 0);
}

/** The map record as the processor packs a map that keeps members it does not know: three gzip
    members, which the reader joins (its own members, the kept ones, the closing brace); here
    cut at any place of the text. */
velmora_fuzz::Bytes mapMembers (const std::string& text, velmora_fuzz::Random& random)
{
    const std::size_t end = ! text.empty() && text.back() == '}' ? text.size() - 1 : text.size();
    const std::size_t cut = velmora_fuzz::pick (random, end + 1);
    auto out = velmora::encode_binary (velmora_fuzz::bytesOf (std::string_view (text).substr (0, cut)), 1);
    for (const auto piece : { std::string_view (text).substr (cut, end - cut), std::string_view (text).substr (end) })
    {
        const auto member = velmora::encode_binary (velmora_fuzz::bytesOf (piece), 1);
        out.insert (out.end(), member.begin(), member.end());
    }
    return out;
}

/** Changes one record of the chunk, or the UI block's text; false when nothing was changed. */
bool mutatePart (velmora_fuzz::StateChunk& chunk, velmora_fuzz::Random& random, std::size_t maxSize, int shrink)
{
    using namespace velmora_fuzz;
    const bool uiBlock = chunk.after.size() >= 12 && std::memcmp (chunk.after.data(), "VMUI", 4) == 0
                      && wordAt (chunk.after, 8, 4) <= chunk.after.size() - 12;
    const auto parts = chunk.records.size() + (uiBlock ? 1 : 0);
    if (parts == 0)
        return false;
    const auto part = pick (random, parts);
    if (part == chunk.records.size())
    {
        const auto length = static_cast<std::size_t> (wordAt (chunk.after, 8, 4));
        Bytes text (chunk.after.begin() + 12, chunk.after.begin() + 12 + static_cast<std::ptrdiff_t> (length));
        mutateUnit (text, random, maxSize, shrink);
        Bytes after (chunk.after.begin(), chunk.after.begin() + 8);
        appendWord (after, text.size(), 4);
        after.insert (after.end(), text.begin(), text.end());
        after.insert (after.end(), chunk.after.begin() + 12 + static_cast<std::ptrdiff_t> (length), chunk.after.end());
        chunk.after = std::move (after);
        return true;
    }
    auto& record = chunk.records[part];
    const bool zipped = part == mapRecord || part == lanesRecord;
    const auto text = zipped ? unpacked (record, vm_app::stateRecordLimit + 4096) : std::optional (record);
    if (! text)
    {
        // A damaged member: its bytes are what the reader sees first.
        mutateUnit (record, random, maxSize, shrink);
        return true;
    }
    auto changed = velmora_fuzz::textOf (*text);
    mutateJsonText (changed, random, zipped ? recordTextLimit (random) : maxSize, shrink);
    if (part == mapRecord && pick (random, 2) == 0)
        record = mapMembers (changed, random);
    else
        record = zipped ? velmora::encode_binary (bytesOf (changed), part == mapRecord ? 1 : 9) : Bytes (changed.begin(), changed.end());
    return true;
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator (std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed)
{
    velmora_fuzz::Random random (seed);
    // Now and then the framing itself, as libFuzzer changes it.
    if (const auto chunk = velmora_fuzz::splitChunk ({ data, size }); chunk && velmora_fuzz::pick (random, 8) != 0)
        for (int shrink = 0; shrink < 4; ++shrink)
        {
            auto changed = *chunk;
            if (! mutatePart (changed, random, maxSize, shrink))
                continue;
            const auto bytes = velmora_fuzz::joinChunk (changed);
            if (bytes.size() > maxSize)
                continue;
            std::memcpy (data, bytes.data(), bytes.size());
            return bytes.size();
        }
    return LLVMFuzzerMutate (data, size, maxSize);
}

extern "C" std::size_t LLVMFuzzerCustomCrossOver (const std::uint8_t* data1, std::size_t size1, const std::uint8_t* data2,
                                                  std::size_t size2, std::uint8_t* out, std::size_t maxOutSize, unsigned int seed)
{
    velmora_fuzz::Random random (seed);
    const auto first = velmora_fuzz::splitChunk ({ data1, size1 });
    const auto second = velmora_fuzz::splitChunk ({ data2, size2 });
    velmora_fuzz::Bytes bytes;
    if (first && second && first->records.size() == second->records.size())
    {
        // Each record from either: a list of zeros in one map and in the other's lanes come together.
        auto mixed = *first;
        for (std::size_t i = 0; i < mixed.records.size(); ++i)
            if (velmora_fuzz::pick (random, 2) != 0)
                mixed.records[i] = second->records[i];
        if (velmora_fuzz::pick (random, 2) != 0)
            mixed.after = second->after;
        bytes = velmora_fuzz::joinChunk (mixed);
    }
    else
    {
        const auto cut1 = velmora_fuzz::pick (random, size1 + 1);
        const auto cut2 = velmora_fuzz::pick (random, size2 + 1);
        bytes.assign (data1, data1 + cut1);
        bytes.insert (bytes.end(), data2 + cut2, data2 + size2);
    }
    if (bytes.size() > maxOutSize)
        bytes.resize (maxOutSize);
    std::memcpy (out, bytes.data(), bytes.size());
    return bytes.size();
}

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
        velmora_fuzz::settle (*processor);

        const auto after = stateOf (*processor);
        if (accepted && ! noSong)
        {
            const auto saved = textOf (read);
            require (textOf (mapOf (songPart (after))) == saved, "a state written again reads as another map");
            require (fileReads (*saved), "an accepted state is saved as a file that does not read");
        }

        processor->setStateInformation (after.data(), static_cast<int> (after.size()));
        velmora_fuzz::settle (*processor);
        require (same (songPart (stateOf (*processor)), songPart (after)), "a state given back changes on its way round");
    }
    catch (...)
    {
        require (false, "the processor threw on a state");
    }
    return 0;
}
