#include "core/saving/map_file.h"

#include "core/document/beat_map_file.h"
#include "core/document/migration.h"
#include "core/export/export_plan.h"
#include "core/files/files.h"
#include "core/text/utf8.h"

#include <exception>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

namespace velmora
{
namespace
{

/** The ids of the "doc" object of the beat-map file at path, empty ones too. */
std::optional<MapHeader> ids_of (const std::filesystem::path& path)
{
    std::error_code ec;
    if (! std::filesystem::is_regular_file (std::filesystem::status (path, ec)))
        return std::nullopt;
    // A file longer than any map is none of ours: it is not read to find out.
    const std::vector<unsigned char> bytes = read_file (path, beat_map_file_limit);
    std::string_view text (reinterpret_cast<const char*> (bytes.data()), bytes.size());
    if (! is_valid_utf8 (text))
        return std::nullopt;
    if (text.starts_with ("\xEF\xBB\xBF"))
        text.remove_prefix (3);
    const Json document = parse_beat_map_text (text);
    if (document.kind() != Json::Kind::object)
        return std::nullopt;
    const Json* schema = document.find ("schema");
    if (schema == nullptr || schema->kind() != Json::Kind::text || schema->as_text() != beat_map_schema_id)
        return std::nullopt;
    const Json* doc = document.find ("doc");
    if (doc == nullptr || doc->kind() != Json::Kind::object)
        return std::nullopt;
    const auto text_of = [doc] (std::string_view key) -> std::string {
        const Json* member = doc->find (key);
        return member != nullptr && member->kind() == Json::Kind::text ? member->as_text() : std::string();
    };
    return MapHeader { text_of ("docId"), text_of ("revisionId"), text_of ("modified") };
}

// As ids_of, but running out of memory throws: a file whose ids could not be read for want of
// memory is not thereby another version, and must not be offered for replacing.
std::optional<MapHeader> ids_unless_out_of_memory (const std::filesystem::path& path)
{
    try
    {
        return ids_of (path);
    }
    catch (const std::bad_alloc&)
    {
        throw;
    }
    catch (...)
    {
        return std::nullopt;
    }
}

} // namespace

SaveOutcome save_map_file (const BeatMap& map, const std::filesystem::path& path, const std::string& expectedRevisionId,
                           bool replaceOther, bool ownFileWithoutIds)
{
    SaveOutcome outcome;
    std::error_code ec;
    // Only a definite "not there" is a new file: a status that cannot be told (a loop of links,
    // a folder that may not be searched) could hide a file that must not be lost unasked.
    const bool nothing_there = std::filesystem::status (path, ec).type() == std::filesystem::file_type::not_found;
    if (nothing_there)
        outcome.kind = SaveKind::NewFile;
    else
    {
        const std::optional<MapHeader> ids = ids_unless_out_of_memory (path);
        // A file without ids is told by them from no other: it is the map's own only where the
        // program itself last read or wrote it so, and still holds the map's document id.
        const bool same = ids
                          && (expectedRevisionId.empty() ? ownFileWithoutIds && ids->revisionId.empty() && ids->docId == map.doc.docId
                                                         : ids->revisionId == expectedRevisionId);
        outcome.kind = same ? SaveKind::SameDocument : SaveKind::OtherDocument;
        if (! same && ! replaceOther)
            return outcome;
    }
    try
    {
        save_beat_map (map, link_target (path), true);
        outcome.written = true;
    }
    catch (const std::bad_alloc&)
    {
        throw; // the sentence itself needs memory: the caller tells it
    }
    catch (const std::exception& error)
    {
        outcome.error = "The beat map could not be saved to " + message_path_text (path) + ". " + error.what();
    }
    return outcome;
}

std::optional<MapHeader> read_map_header (const std::filesystem::path& path) noexcept
{
    try
    {
        auto header = ids_unless_out_of_memory (path);
        if (header && (header->docId.empty() || header->revisionId.empty()))
            return std::nullopt;
        return header;
    }
    catch (...)
    {
        return std::nullopt;
    }
}

std::filesystem::path map_path_beside (const std::filesystem::path& audioPath)
{
    std::filesystem::path beside = audioPath;
    beside += ".velmora";
    return beside;
}

std::optional<MapHeader> find_map_beside (const BeatMap& map, const std::filesystem::path& audioPath) noexcept
{
    if (audioPath.empty())
        return std::nullopt;
    try
    {
        std::optional<MapHeader> header = read_map_header (map_path_beside (audioPath));
        if (header && header->docId == map.doc.docId && header->revisionId != map.doc.revisionId)
            return header;
    }
    catch (...)
    {
    }
    return std::nullopt;
}

} // namespace velmora
