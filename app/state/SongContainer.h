#pragma once

// The song part of the saved state: a "VLMR" container of the map, its evidence, its lanes and,
// when it differs from the map's own record, the place of the song's audio. Pure functions of
// their input apart from the encoder, which the caller guards.

#include "app/state/StateBytes.h"
#include "core/document/kept_texts.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velmora
{
struct BeatMap;
struct Evidence;
struct Lanes;
}

namespace vm_app
{

/** The container format this program writes and reads. */
inline constexpr std::uint32_t songContainerVersion = 1;

/** The most bytes a compressed record (the map, the lanes) may unpack to. A dense song of
    twelve hours, the longest a map's evidence admits, needs 26.8 MiB for its map and 32.1 MiB
    for its lanes (bench_state_bombs measures a three-hour one at a quarter of that); this allows
    1.5 times the larger, while a small crafted record can no longer make the host's thread
    unpack hundreds of MiB. */
inline constexpr std::size_t stateRecordLimit = std::size_t (48) << 20;

/** The longest audio path record, in bytes, that is written or read. */
inline constexpr std::size_t statePathLimit = 32768;

/** The encoded evidence and lanes records of the last map written, kept because the evidence
    is most of a map and seldom changes: an edit of markers, sections or tempo shares both
    objects with the map before it. */
struct StateEncoder
{
    StateBytes::Piece evidenceRecord;
    StateBytes::Piece lanesRecord;
    std::shared_ptr<const velmora::Evidence> evidence;
    std::shared_ptr<const velmora::Lanes> lanes;
    bool valid = false;

    /** The texts of the kept members of the map and of every record in it, each packed once
        when it is long: an edit changes none of them, and the members a document brought may
        be far larger than the map. */
    velmora::KeptTexts keptTexts;
};

/** The container of the map, with the path record when pathText is not empty, differs from the
    map's source path and is at most statePathLimit bytes. Reuses the encoder's records while
    the map holds the same evidence and lanes objects, else encodes them and keeps them there.
    @throws velmora::SchemaError for a map that holds a number that is not finite, and
    std::runtime_error when the compressor fails. */
[[nodiscard]] std::vector<std::uint8_t> writeSongContainer (const velmora::BeatMap& map, const std::string& pathText,
                                                            StateEncoder& encoder);

/** The same container in pieces: those of the map's own text and the records' framing made for
    this write, the packed kept texts and the evidence and lanes records shared with the encoder,
    which later writes reuse. @throws as writeSongContainer. */
[[nodiscard]] StateBytes writeSongContainerPieces (const velmora::BeatMap& map, const std::string& pathText,
                                                   StateEncoder& encoder);

/** Makes the encoder give back the evidence and lanes records of container as they came while
    the map read from it keeps those evidence and lanes objects: packing a large lanes record
    afresh was the dearest part of the first state a host asks for after giving one. Lanes that
    reading moved into the map (a state of the first schema) are encoded afresh. Bytes that are
    not a container leave the encoder to encode both afresh. */
void reuseRecords (std::span<const std::uint8_t> container, const velmora::BeatMap& map, StateEncoder& encoder);

/** The map a container holds, checked against the schema but not against the map's rules. Its
    three records share one budget of memory (velmora::beat_map_read_budget), which their trees
    and the binary fields they unpack are charged against, and the reading stops at the first
    charge past it. The lanes of a map the migration leaves as they stand are read one at a time
    as their record is parsed (velmora::LaneStream), never as a tree of the whole record. The
    nesting limit is the file's: the evidence and lanes records are read one level shallower,
    as members of the document, and the map is refused when the map record this program would
    write of it is longer than stateRecordLimit, so that every map read is given back as a state
    that reads.
    @throws velmora::SchemaError with one sentence: "These bytes are not a saved state of
    Velmora.", the format version refusal, "The saved state of the plugin is cut short.",
    "The saved state of the plugin is damaged (<part>).", the same with "(the lanes' member "zz"
    would take the reading past 512 MiB of memory, far more than any real map needs)", a
    document reader's refusal, or "The saved state of the plugin is damaged. <reason>" */
[[nodiscard]] velmora::BeatMap readSongContainer (std::span<const std::uint8_t> bytes);

/** The audio path record of a container (UTF-8), empty when it has three records.
    @throws velmora::SchemaError as readSongContainer's header and lengths, or "The saved state
    of the plugin is damaged (the place of the audio)." for a record that is too long, not
    UTF-8 or holds a NUL byte. */
[[nodiscard]] std::string readSongContainerPath (std::span<const std::uint8_t> bytes);

} // namespace vm_app
