/*
 * Takes a map from file bytes, or from an already parsed document, to a BeatMap, and words the
 * refusals met on the way. A file goes through the length limit, the UTF-8 check, the parse,
 * migration and read_document, in that order; the beat_map_from_json overloads enter at the last
 * step with the caller's tree. There an ObjectReader hands out one member after another, and what
 * nobody took becomes the map's extras. JSON faults become SchemaErrors at the parse, while a
 * ReadBudgetError travels on until a function that owns the budget turns it into a sentence.
 */
#include "core/document/beat_map_file.h"

#include "core/document/list_reader.h"
#include "core/document/migration.h"
#include "core/document/object_reader.h"
#include "core/files/files.h"
#include "core/json/json_error.h"
#include "core/text/utf8.h"

#include <stdexcept>
#include <string>

namespace velmora
{
namespace
{

// The depth case leaves the switch for the throw below it, so every route out of here is a throw,
// as [[noreturn]] demands.
[[noreturn]] void refuse_json (const JsonError& error)
{
    switch (error.code)
    {
        case JsonError::Code::syntax:
            throw SchemaError ("The file is not valid JSON: " + json_fault_words (error) + ".");
        case JsonError::Code::constant:
            throw SchemaError ("The file contains " + error.detail + ", which is not a valid JSON number.");
        case JsonError::Code::number_range:
            throw SchemaError ("The file contains the number " + error.detail + ", which is too large.");
        case JsonError::Code::digits:
            throw SchemaError ("The file contains a whole number of " + error.detail + " digits, which is too large.");
        case JsonError::Code::depth:
            break;
    }
    throw SchemaError (nesting_message);
}

void check_schema_member (ObjectReader& reader)
{
    const Json schema = reader.take ("schema");
    if (schema.kind() == Json::Kind::text && schema.as_text() == beat_map_schema_id)
        return;
    // The value found in its compact JSON form, as migration shows it; only a value built in
    // memory can hold a number JSON cannot show.
    std::string found;
    try
    {
        found = schema.dump_ascii();
    }
    catch (const std::domain_error&)
    {
        // A value that cannot be dumped is named by its kind instead, so an object holding an
        // infinite number reads "found an object".
        found = std::string (kind_name (schema));
    }
    throw SchemaError (std::string ("file.schema: expected \"") + beat_map_schema_id + "\", found " + found
                       + ". This is not a Velmora beat map.");
}

// The reading itself, on a value the caller no longer needs.
BeatMap read_document (Json document, LaneStream* streamed)
{
    // The first member that fails ends the reading, so the order of the calls below decides which
    // refusal a document with several faults gets. Moving one changes that sentence.
    ObjectReader r (std::move (document), "file");
    check_schema_member (r);
    const std::int64_t version = r.whole ("schemaVersion");
    // Nothing here migrates: a document of version 2 handed straight to beat_map_from_json is
    // refused before any other member is read.
    if (version != beat_map_schema_version)
        throw SchemaError ("file.schemaVersion: expected 3 after migration, found " + std::to_string (version) + ".");

    BeatMap map;
    map.schemaVersion = beat_map_schema_version;
    map.nextIds = next_ids_from_json (r.take ("nextIds"), "nextIds");
    map.doc = doc_from_json (r.take ("doc"), "doc");
    map.source = source_from_json (r.take ("source"), "source");
    map.engine = std::make_shared<const Engine> (engine_from_json (r.take ("engine"), "engine"));
    map.tempo = std::make_shared<const Tempo> (tempo_from_json (r.take ("tempo"), "tempo"));
    map.sections = read_list (r, "sections", top_level<Section>());
    map.cues = read_list (r, "cues", top_level<Cue>());
    map.bars = std::make_shared<const std::vector<Bar>> (read_list (r, "bars", top_level<Bar>()));
    map.beats = std::make_shared<const std::vector<Beat>> (read_list (r, "beats", top_level<Beat>()));
    map.constraints = read_list (r, "constraints", top_level<Constraint>());
    map.lanes = std::make_shared<const Lanes> (streamed != nullptr ? lanes_from_json (r.take ("lanes"), "lanes", *streamed)
                                                                   : lanes_from_json (r.take ("lanes"), "lanes"));
    // The song's length, read with the source above, bounds the frames the evidence may hold.
    map.evidence = std::make_shared<const Evidence> (evidence_from_json (r.take ("evidence"), "evidence", map.source.durationSec));
    // Looked for in this order wherever they stand; absent, the map keeps its version-0 parts.
    if (r.has ("structure"))
        map.structure = std::make_shared<const Structure> (structure_from_json (r.take ("structure"), "structure"));
    if (r.has ("vocals"))
        map.vocals = std::make_shared<const Vocals> (vocals_from_json (r.take ("vocals"), "vocals"));
    // Has to follow every take above, since it collects what is still in the reader; a member
    // taken after it would already have gone into the extras.
    map.extras = r.take_rest();
    return map;
}

} // namespace

std::string budget_subject (const ReadBudgetError& error, std::string_view owner)
{
    // Outside the tree, place is already the full path of a binary field and needs no owner in
    // front.
    if (! error.in_tree)
        return error.place;
    if (error.place.empty())
        return std::string (owner) + " text";
    // A name is shown as JSON shows it, unless it is too long to be worth showing.
    std::string name = "with a long name";
    // The limit counts bytes, not characters: a name of 40 bytes is quoted, one of 41 gives "its
    // member with a long name".
    if (error.place.size() <= 40)
        try
        {
            name = Json (error.place).dump_ascii();
        }
        catch (const std::domain_error&)
        {
            name = "whose name is not text";
        }
    return std::string (owner) + " member " + name;
}

SchemaError budget_refusal (const ReadBudgetError& error)
{
    return SchemaError ("The file holds more than any real beat map needs: " + budget_subject (error, "its")
                        + " would take the reading past " + std::to_string (beat_map_read_budget_mib)
                        + " MiB of memory, so it is not read.");
}

Json parse_beat_map_text (std::string_view text)
{
    // This budget ends with the call, so binary fields unpacked later from the returned tree are
    // not charged to it. A caller that wants both under one limit passes its own budget to the
    // other overload.
    ReadBudget budget (beat_map_read_budget);
    try
    {
        return parse_beat_map_text (text, budget);
    }
    catch (const ReadBudgetError& error)
    {
        throw budget_refusal (error);
    }
}

Json parse_beat_map_text (std::string_view text, ReadBudget& budget, JsonMemberSink* sink, std::uint64_t nesting)
{
    try
    {
        // Only JsonError is caught here; a ReadBudgetError passes through, because the caller
        // alone knows what the text stands for in its document.
        return sink != nullptr ? Json::parse (text, nesting, budget, *sink) : Json::parse (text, nesting, budget);
    }
    catch (const JsonError& error)
    {
        refuse_json (error);
    }
}

NextIds next_ids_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    NextIds ids;
    ids.beats = r.whole ("beats");
    ids.bars = r.whole ("bars");
    ids.sections = r.whole ("sections");
    ids.cues = r.whole ("cues");
    ids.constraints = r.whole ("constraints");
    ids.extras = r.take_rest();
    return ids;
}

BeatMap beat_map_from_json (const Json& document)
{
    // read_document takes its tree by value, so the const document is copied here and the caller's
    // stays whole; the two overloads below move theirs in and make no second tree.
    return read_document (document, nullptr);
}

BeatMap beat_map_from_json (Json&& document)
{
    return read_document (std::move (document), nullptr);
}

BeatMap beat_map_from_json (Json&& document, LaneStream& lanes)
{
    return read_document (std::move (document), &lanes);
}

BeatMap read_beat_map_file (const std::filesystem::path& path)
{
    std::vector<unsigned char> bytes;
    try
    {
        bytes = read_file (path, beat_map_file_limit);
    }
    catch (const FileTooLarge&)
    {
        throw SchemaError (file_length_refusal);
    }
    // The view points into bytes, which therefore has to live until the parse is done.
    std::string_view text (reinterpret_cast<const char*> (bytes.data()), bytes.size());
    // Checked here because parse_beat_map_text does not do it. A byte-order mark is itself valid
    // UTF-8, so it may still be in place.
    if (! is_valid_utf8 (text))
        throw SchemaError ("The file is not UTF-8 text, so it is not a beat map.");
    if (text.starts_with ("\xEF\xBB\xBF"))
        text.remove_prefix (3);
    // One budget for the tree and for what the binary fields unpack.
    ReadBudget budget (beat_map_read_budget);
    // Makes the budget the thread's current one until the function ends, which is how the binary
    // fields read inside read_document find it without a parameter.
    const ReadBudget::Use use (budget);
    try
    {
        return read_document (migrate_beat_map_json (parse_beat_map_text (text, budget)), nullptr);
    }
    catch (const ReadBudgetError& error)
    {
        throw budget_refusal (error);
    }
}

} // namespace velmora
