#include "app/state/SongContainer.h"

#include "core/beatmap/beat_map.h"
#include "core/beatmap/lane_stream.h"
#include "core/codec/gzip.h"
#include "core/document/beat_map_file.h"
#include "core/document/migration.h"
#include "core/document/record_writer.h"
#include "core/document/schema_error.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace vm_app
{

namespace
{

constexpr std::uint64_t recordLengthLimit = std::uint64_t (1) << 31;

const char* const notState = "These bytes are not a saved state of Velmora.";
const char* const cutShort = "The saved state of the plugin is cut short.";

[[noreturn]] void damaged (const char* part)
{
    throw velmora::SchemaError (std::string ("The saved state of the plugin is damaged (") + part + ").");
}

void appendWord (std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
}

void appendRecord (std::vector<std::uint8_t>& out, std::span<const std::uint8_t> record)
{
    appendWord (out, record.size(), 8);
    out.insert (out.end(), record.begin(), record.end());
}

StateBytes::Piece shared (std::vector<std::uint8_t> bytes)
{
    return std::make_shared<const std::vector<std::uint8_t>> (std::move (bytes));
}

std::span<const std::uint8_t> bytesOf (const std::string& text)
{
    return { reinterpret_cast<const std::uint8_t*> (text.data()), text.size() };
}

/** A compact JSON text that reads back exactly. */
std::string compactText (const velmora::Json& value)
{
    if (! velmora::all_numbers_finite (value))
        throw velmora::SchemaError ("The beat map contains a number that is not finite.");
    try
    {
        return value.dump();
    }
    catch (const std::domain_error& error)
    {
        throw velmora::SchemaError (std::string ("The beat map cannot be written: ") + error.what());
    }
}

/** The most bytes of kept members' text written into the map's own pieces; a longer text is
    packed once into a gzip member of its own. A member costs about as much to start as packing
    this much text, so neither many short texts nor a few long ones cost a write more than the
    text the map writes of its own. */
constexpr std::size_t keptPieceBytes = 4096;

/** The map record's text in pieces, the long kept texts standing apart, as compactText would
    write the document with every record's kept members in place. */
velmora::SplicedText splicedText (const velmora::Json& document, velmora::KeptTexts& texts)
{
    const auto finite = [] (const velmora::Json::Object& members)
    { return std::all_of (members.begin(), members.end(), [] (const auto& pair) { return velmora::all_numbers_finite (pair.second); }); };
    const bool textsFinite = std::all_of (texts.texts().begin(), texts.texts().end(),
                                          [&] (const auto& text) { return text->made || finite (text->members); });
    if (! textsFinite || ! velmora::all_numbers_finite (document))
        throw velmora::SchemaError ("The beat map contains a number that is not finite.");
    try
    {
        return velmora::write_spliced (document, texts, keptPieceBytes);
    }
    catch (const std::domain_error& error)
    {
        throw velmora::SchemaError (std::string ("The beat map cannot be written: ") + error.what());
    }
}

/** Reads the container in order, every read checking first that enough bytes remain. */
class Cursor
{
public:
    explicit Cursor (std::span<const std::uint8_t> bytes) : data (bytes) {}

    std::uint64_t word (int bytes)
    {
        if (remaining() < static_cast<std::size_t> (bytes))
            throw velmora::SchemaError (cutShort);
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= std::uint64_t (data[offset + static_cast<std::size_t> (i)]) << (8 * i);
        offset += static_cast<std::size_t> (bytes);
        return value;
    }

    std::span<const std::uint8_t> record()
    {
        const auto length = word (8);
        if (length > recordLengthLimit || length > remaining())
            throw velmora::SchemaError (cutShort);
        const auto bytes = data.subspan (offset, static_cast<std::size_t> (length));
        offset += static_cast<std::size_t> (length);
        return bytes;
    }

    /** Checks the magic and the version; gives the record count. */
    std::uint32_t header()
    {
        if (data.size() < 4 || std::memcmp (data.data(), "VLMR", 4) != 0)
            throw velmora::SchemaError (notState);
        offset = 4;
        const auto version = word (4);
        if (version != songContainerVersion)
            throw velmora::SchemaError ("The saved state is of format version " + std::to_string (version)
                                        + ", which this Velmora does not read (it reads version "
                                        + std::to_string (songContainerVersion) + ").");
        const auto count = word (4);
        if (count != 3 && count != 4)
            damaged ("its parts");
        return static_cast<std::uint32_t> (count);
    }

private:
    std::size_t remaining() const noexcept { return data.size() - offset; }

    std::span<const std::uint8_t> data;
    std::size_t offset = 0;
};

/** One record's document, charging budget, which all the records of a container share as the
    parts of one map. */
/** The refusal of a record whose text is longer than stateRecordLimit. */
[[noreturn]] void pastRecordLimit (const std::string& part)
{
    throw velmora::SchemaError (std::string ("The saved state of the plugin is damaged (") + part
                                + " would unpack to more than " + std::to_string (stateRecordLimit >> 20)
                                + " MiB, far more than any real map needs).");
}

/** How a record sits in a map file: the map record is the document itself, the evidence and the
    lanes are members of it, one level deeper than their records alone. */
enum class Place
{
    document,
    member
};

velmora::Json recordJson (std::span<const std::uint8_t> record, bool zipped, const char* part, velmora::ReadBudget& budget,
                          Place place, velmora::JsonMemberSink* sink = nullptr)
{
    std::vector<std::uint8_t> unzipped;
    if (zipped)
    {
        try
        {
            unzipped = velmora::gunzip (record, stateRecordLimit);
        }
        catch (const velmora::GzipLimitError&)
        {
            pastRecordLimit (part);
        }
        catch (const std::runtime_error&)
        {
            damaged (part);
        }
        record = unzipped;
    }
    const std::string_view text (reinterpret_cast<const char*> (record.data()), record.size());
    if (! velmora::is_valid_utf8 (text))
        damaged (part);
    try
    {
        return velmora::parse_beat_map_text (text, budget, sink,
                                             velmora::beat_map_nesting_limit - (place == Place::member ? 1 : 0));
    }
    catch (const velmora::ReadBudgetError& error)
    {
        throw velmora::SchemaError ("The saved state of the plugin is damaged ("
                                    + velmora::budget_subject (error, std::string (part) + (part == std::string ("the lanes") ? "'" : "'s"))
                                    + " would take the reading past " + std::to_string (velmora::beat_map_read_budget_mib)
                                    + " MiB of memory, far more than any real map needs).");
    }
}

/** The length of the map record's text as the writer makes it, the records' kept members
    written from their texts, never copied into the document. */
std::size_t mapRecordLength (const velmora::BeatMap& map)
{
    velmora::KeptTexts texts;
    velmora::Json document;
    {
        const velmora::KeptMarkers markers (texts);
        document = map.to_json_without_lanes_and_evidence();
    }
    const auto text = splicedText (document, texts);
    std::size_t length = 0;
    for (const auto& piece : text.own)
        length += piece.size();
    for (const auto* kept : text.kept)
        length += kept->text.size();
    return length;
}

} // namespace

StateBytes writeSongContainerPieces (const velmora::BeatMap& map, const std::string& pathText, StateEncoder& encoder)
{
    const bool withPath = ! pathText.empty() && pathText != map.source.path && pathText.size() <= statePathLimit;

    if (! encoder.valid || encoder.evidence != map.evidence || encoder.lanes != map.lanes)
    {
        encoder.valid = false;
        const auto evidence = compactText (map.evidence->to_json());
        encoder.evidenceRecord = shared (std::vector<std::uint8_t> (evidence.begin(), evidence.end()));
        encoder.lanesRecord = shared (velmora::encode_binary (bytesOf (compactText (map.lanes->to_json()))));
        encoder.evidence = map.evidence;
        encoder.lanes = map.lanes;
        encoder.valid = true;
    }

    velmora::Json document;
    {
        // Each record's kept members are written from their text, never copied into the document.
        const velmora::KeptMarkers markers (encoder.keptTexts);
        document = map.to_json_without_lanes_and_evidence();
    }
    const auto text = splicedText (document, encoder.keptTexts);
    // The map record in pieces, each a gzip member, which the reader joins: the map's own text
    // between the long kept texts, packed at each write, and those, packed once. The host asks
    // for the state after every edit, and level 9 spends four times as long on a long map's text
    // as level 1 for a fifth less; the reader takes either.
    std::vector<std::vector<std::uint8_t>> ownPieces;
    ownPieces.reserve (text.own.size());
    std::size_t mapSize = 0;
    for (const auto& piece : text.own)
        mapSize += ownPieces.emplace_back (velmora::encode_binary (bytesOf (piece), 1)).size();
    for (auto* kept : text.kept)
    {
        if (kept->packed == nullptr)
        {
            kept->packed = shared (velmora::encode_binary (bytesOf (kept->text), 1));
            // Packed, the text is no longer needed, and may be many times the packed bytes.
            kept->text = {};
        }
        mapSize += kept->packed->size();
    }

    // The bytes made for this write gather between the shared pieces, which are never copied:
    // a fetch after an edit copies them once, into the host's block.
    StateBytes out;
    std::vector<std::uint8_t> own { 'V', 'L', 'M', 'R' };
    const auto share = [&] (const StateBytes::Piece& piece)
    {
        if (! own.empty())
            out.pieces.push_back (shared (std::exchange (own, {})));
        out.pieces.push_back (piece);
    };
    appendWord (own, songContainerVersion, 4);
    appendWord (own, withPath ? 4 : 3, 4);
    appendWord (own, mapSize, 8);
    for (std::size_t i = 0; i < ownPieces.size(); ++i)
    {
        own.insert (own.end(), ownPieces[i].begin(), ownPieces[i].end());
        if (i < text.kept.size())
            share (text.kept[i]->packed);
    }
    appendWord (own, encoder.evidenceRecord->size(), 8);
    share (encoder.evidenceRecord);
    appendWord (own, encoder.lanesRecord->size(), 8);
    share (encoder.lanesRecord);
    if (withPath)
        appendRecord (own, bytesOf (pathText));
    if (! own.empty())
        out.pieces.push_back (shared (std::move (own)));
    return out;
}

std::vector<std::uint8_t> writeSongContainer (const velmora::BeatMap& map, const std::string& pathText,
                                              StateEncoder& encoder)
{
    return writeSongContainerPieces (map, pathText, encoder).joined();
}

velmora::BeatMap readSongContainer (std::span<const std::uint8_t> bytes)
{
    Cursor cursor (bytes);
    cursor.header();
    try
    {
        // One budget for the three records' trees and for what their binary fields unpack.
        velmora::ReadBudget budget (velmora::beat_map_read_budget);
        const velmora::ReadBudget::Use use (budget);
        auto document = recordJson (cursor.record(), true, "the map", budget, Place::document);
        auto evidence = recordJson (cursor.record(), false, "the evidence", budget, Place::member);
        // The lanes are read one at a time as their text is parsed, when the migration will leave
        // them as they stand: their whole tree is several times the lanes it makes.
        velmora::LaneStream streamed ("lanes");
        const bool streams = velmora::migration_keeps_lanes (document);
        auto lanes = recordJson (cursor.record(), true, "the lanes", budget, Place::member, streams ? &streamed : nullptr);
        if (document.kind() != velmora::Json::Kind::object)
            damaged ("the map");
        document.set ("evidence", std::move (evidence));
        document.set ("lanes", std::move (lanes));
        try
        {
            auto map = velmora::beat_map_from_json (velmora::migrate_beat_map_json (std::move (document)), streamed);
            // The map record is written afresh at each fetch after an edit, in the writer's own
            // spelling (", " between items, its own numbers), which may be longer than the text
            // read: what would not read back is refused now, while the host still has it.
            if (mapRecordLength (map) > stateRecordLimit)
                pastRecordLimit ("the map");
            return map;
        }
        catch (const velmora::ReadBudgetError& error)
        {
            throw velmora::SchemaError ("The saved state of the plugin is damaged (" + velmora::budget_subject (error, "")
                                        + " would take the reading past " + std::to_string (velmora::beat_map_read_budget_mib)
                                        + " MiB of memory, far more than any real map needs).");
        }
    }
    catch (const velmora::SchemaError&)
    {
        throw;
    }
    catch (const std::exception& error)
    {
        throw velmora::SchemaError (std::string ("The saved state of the plugin is damaged. ") + error.what());
    }
}

void reuseRecords (std::span<const std::uint8_t> container, const velmora::BeatMap& map, StateEncoder& encoder)
{
    try
    {
        Cursor cursor (container);
        (void) cursor.header();
        (void) cursor.record();
        const auto evidence = cursor.record();
        const auto lanes = cursor.record();
        encoder.valid = false;
        encoder.evidenceRecord = shared (std::vector<std::uint8_t> (evidence.begin(), evidence.end()));
        // Reading a state of the first schema moves the lanes it gave into the map, leaving the
        // map's own empty: the record given is not theirs then, and empty lanes cost nothing.
        if (map.lanes->paramsId.has_value() || ! map.lanes->extras.empty())
            encoder.lanesRecord = shared (std::vector<std::uint8_t> (lanes.begin(), lanes.end()));
        else
            encoder.lanesRecord = shared (velmora::encode_binary (bytesOf (compactText (map.lanes->to_json()))));
        encoder.evidence = map.evidence;
        encoder.lanes = map.lanes;
        encoder.valid = true;
    }
    catch (const std::exception&)
    {
        // The next write encodes the records afresh.
    }
}

std::string readSongContainerPath (std::span<const std::uint8_t> bytes)
{
    Cursor cursor (bytes);
    if (cursor.header() == 3)
        return {};
    for (int i = 0; i < 3; ++i)
        (void) cursor.record();
    const auto record = cursor.record();
    const std::string path (reinterpret_cast<const char*> (record.data()), record.size());
    if (path.size() > statePathLimit || ! velmora::is_valid_utf8 (path) || path.find ('\0') != std::string::npos)
        damaged ("the place of the audio");
    return path;
}

} // namespace vm_app
