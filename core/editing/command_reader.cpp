/*
 * Turns one JSON object into a Command, or throws a SchemaError whose sentence says what is wrong.
 * command_from_json looks up the word under "cmd", and its place in command_words is the kind that
 * read_kind switches on; read_kind then fills that alternative through Fields, which holds the
 * rules for absent, null and wrongly typed keys. Apart from two checks that a run of numbers fits,
 * only the form of the values is tested here, not whether times, ids or ranges make sense. Keys
 * that a kind does not ask for are ignored.
 */
#include "core/editing/command_reader.h"

#include "core/document/schema_error.h"
#include "core/editing/id_runs.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace velmora
{
namespace
{

// The place of a word is the command's kind: it must agree with the order of the Command variant
// and with the case numbers in read_kind. "MoveMarkers" stands at place 2 and is read by case 2.
// The length is fixed, so a word taken out without shortening the array would leave an empty last
// entry, which an empty "cmd" would match.
constexpr std::array<std::string_view, 21> command_words {
    "AddMarker",          "MoveMarker",         "MoveMarkers",
    "RenameMarker",       "RecolourMarkers",    "SetMarkerNote",
    "DeleteMarkers",      "AddSection",         "MoveSection",
    "RenameSection",      "RecolourSection",    "DeleteSection",
    "RenameMarkers",      "AddMarkersFromHits", "AddMarkersFromBars",
    "AddMarkersFromSections", "AddMarkersFromMatches", "DetectSections",
    "SuggestCues",        "DoubleTempo",        "HalveTempo",
};

// The words of each choice in table order; the first is the default. The stored values of
// the enumerations differ from these places, hence the explicit value lists.
constexpr std::array<std::string_view, 2> runs_words { "start", "hits" };
// Each value list pairs with the word list above it place by place, so the two must be reordered
// together.
constexpr std::array<HitRuns, 2> runs_values { HitRuns::start, HitRuns::hits };
constexpr std::array<std::string_view, 3> density_words { "normal", "few", "many" };
// For example "few" is found at place 1 and gives density_values[1], CueDensity::few, whose stored
// value is 0. Casting the place itself would give CueDensity::normal instead.
constexpr std::array<CueDensity, 3> density_values { CueDensity::normal, CueDensity::few, CueDensity::many };
constexpr std::array<std::string_view, 3> colouring_words { "source", "none", "one" };
// The default, source, stands first here although its stored value is 2.
constexpr std::array<Colouring, 3> colouring_values { Colouring::source, Colouring::none, Colouring::one };
constexpr std::array<std::string_view, 2> near_words { "skip", "add" };
constexpr std::array<NearMarkers, 2> near_values { NearMarkers::skip, NearMarkers::add };

std::string quoted (std::string_view key)
{
    return "'" + std::string (key) + "'";
}

// All refusals in this reader's own code leave through this throw. Being noreturn, it lets callers
// use a pointer after a failed null test and end a function without a return value.
[[noreturn]] void refuse (const std::string& sentence)
{
    throw SchemaError (sentence);
}

[[noreturn]] void missing (std::string_view key)
{
    refuse ("The command has no " + quoted (key) + ".");
}

[[noreturn]] void not_text (std::string_view key)
{
    refuse (quoted (key) + " of the command is not text.");
}

[[noreturn]] void not_whole (std::string_view key)
{
    refuse (quoted (key) + " of the command is not a whole number.");
}

[[noreturn]] void too_large (std::string_view key)
{
    refuse (quoted (key) + " of the command is too large.");
}

// Most optional keys treat null like a key that is not there. The whole-number readers whole and
// optional_whole test for nullptr themselves, because there a null must be refused.
bool absent_or_null (const Json* value) noexcept
{
    return value == nullptr || value->kind() == Json::Kind::null;
}

// A big_whole counts as a number here but not in whole_of, so such a value can pass as a time but
// never as an id.
bool is_number (const Json& value) noexcept
{
    const auto kind = value.kind();
    return kind == Json::Kind::whole || kind == Json::Kind::big_whole || kind == Json::Kind::fraction;
}

// The key readers, one per rule of the command language.
class Fields
{
public:
    // Keeps only a reference, so the JSON object must outlive this reader.
    explicit Fields (const Json& object_) : object (object_) {}

    double number (std::string_view key) const { return number_of (object.find (key), key); }

    // Only absence and null give none; a value of another kind is refused, not ignored.
    std::optional<double> optional_number (std::string_view key) const
    {
        const Json* value = object.find (key);
        if (absent_or_null (value))
            return std::nullopt;
        return number_of (value, key);
    }

    // An absent key and a null get different sentences: the first is missing, the second is not a
    // whole number.
    std::int64_t whole (std::string_view key) const
    {
        const Json* value = object.find (key);
        if (value == nullptr)
            missing (key);
        return whole_of (*value, key);
    }

    /** Absent gives fallback; present, null included, must be a 64-bit whole number. */
    std::int64_t optional_whole (std::string_view key, std::int64_t fallback) const
    {
        const Json* value = object.find (key);
        if (value == nullptr)
            return fallback;
        return whole_of (*value, key);
    }

    // Unlike optional_whole, null is allowed here and means none, so a form can state outright
    // that it has no section.
    std::optional<std::int64_t> whole_or_none (std::string_view key) const
    {
        const Json* value = object.find (key);
        if (absent_or_null (value))
            return std::nullopt;
        return whole_of (*value, key);
    }

    // Null counts as missing, but an empty text is accepted. That is how a rename can clear a
    // name.
    std::string text (std::string_view key) const
    {
        const Json* value = object.find (key);
        if (absent_or_null (value))
            missing (key);
        return text_of (*value, key);
    }

    // An absent key, a null and an empty text all give the same empty result, so the caller cannot
    // tell them apart.
    std::string optional_text (std::string_view key) const
    {
        const Json* value = object.find (key);
        if (absent_or_null (value))
            return {};
        return text_of (*value, key);
    }

    /** Colours are taken unchecked: the appliers judge them. */
    std::optional<std::string> colour (std::string_view key) const
    {
        const Json* value = object.find (key);
        if (absent_or_null (value))
            return std::nullopt;
        return text_of (*value, key);
    }

    // Nothing is converted: 0, 1 or the text "true" is refused.
    bool boolean (std::string_view key, bool fallback) const
    {
        const Json* value = object.find (key);
        if (absent_or_null (value))
            return fallback;
        if (value->kind() != Json::Kind::boolean)
            refuse (quoted (key) + " of the command is not true or false.");
        return value->as_bool();
    }

    // The list itself is required, though it may be empty. Order and duplicates are kept as given,
    // and one bad entry refuses the whole command.
    std::vector<std::int64_t> ids() const
    {
        const Json* value = object.find ("ids");
        if (value == nullptr || value->kind() != Json::Kind::list)
            refuse ("The command has no list 'ids'.");
        std::vector<std::int64_t> result;
        result.reserve (value->as_list().size());
        for (const auto& entry : value->as_list())
        {
            if (entry.kind() != Json::Kind::whole)
                refuse ("An id of the command is not a whole number.");
            result.push_back (entry.as_int());
        }
        return result;
    }

    // An absent key, a null and an empty list all give an empty result, which for "lanes" stands
    // for every lane.
    std::vector<std::string> texts (std::string_view key) const
    {
        const Json* value = object.find (key);
        if (absent_or_null (value))
            return {};
        if (value->kind() != Json::Kind::list)
            refuse (quoted (key) + " of the command is not a list.");
        std::vector<std::string> result;
        for (const auto& entry : value->as_list())
        {
            if (entry.kind() != Json::Kind::text)
                refuse ("An entry of " + quoted (key) + " of the command is not text.");
            result.push_back (entry.as_text());
        }
        return result;
    }

    // Both arrays share N, so lists of different length do not compile, and the place read_choice
    // returns is then always a valid index into values.
    template <typename Value, std::size_t N>
    Value choice (std::string_view key, const std::array<std::string_view, N>& words,
                  const std::array<Value, N>& values) const
    {
        return values[read_choice (object, key, words)];
    }

    // An empty list is accepted. Order is kept, and each match must have both numbers.
    std::vector<MatchPoint> matches() const
    {
        const Json* value = object.find ("matches");
        if (value == nullptr || value->kind() != Json::Kind::list)
            refuse ("The command has no list 'matches'.");
        std::vector<MatchPoint> result;
        for (const auto& entry : value->as_list())
        {
            if (entry.kind() != Json::Kind::object)
                refuse ("A command is a JSON object.");
            // The same readers serve the nested object, so a match without "t" is refused with the
            // sentence used for a command without "t".
            const Fields match (entry);
            MatchPoint point;
            point.t = match.number ("t");
            point.score = match.number ("score");
            result.push_back (point);
        }
        return result;
    }

    // Only the outer kind is checked here; structure_from_json reads what is inside.
    Structure structure() const
    {
        const Json* value = object.find ("structure");
        if (value == nullptr || value->kind() != Json::Kind::object)
            refuse ("The command has no object 'structure'.");
        return structure_from_json (*value, "structure");
    }

    // The keys are looked up in the same object as the command's own keys, so a command that uses
    // a form must not give one of these names another meaning. An absent optional number leaves
    // the default standing, as with nearSeconds at 0.05.
    MarkerForm form() const
    {
        MarkerForm form;
        form.t0 = optional_number ("t0");
        form.t1 = optional_number ("t1");
        form.section = whole_or_none ("section");
        form.pattern = optional_text ("pattern");
        form.colouring = choice ("colouring", colouring_words, colouring_values);
        form.colour = colour ("colour");
        form.near = choice ("near", near_words, near_values);
        if (const auto seconds = optional_number ("nearSeconds"))
            form.nearSeconds = *seconds;
        form.firstId = optional_whole ("firstId", 0);
        return form;
    }

private:
    // Absent, null and non-numeric values share one sentence. When as_number reports through lost
    // that the value did not survive the conversion, the command is refused instead of going on
    // with a changed number.
    static double number_of (const Json* value, std::string_view key)
    {
        if (value == nullptr || ! is_number (*value))
            refuse ("The command has no number " + quoted (key) + ".");
        bool lost = false;
        const double result = value->as_number (lost);
        if (lost)
            too_large (key);
        return result;
    }

    // The kind is tested before as_int, so fractions and big_whole values are refused and never
    // cut down to 64 bits.
    static std::int64_t whole_of (const Json& value, std::string_view key)
    {
        if (value.kind() != Json::Kind::whole)
            not_whole (key);
        return value.as_int();
    }

    static std::string text_of (const Json& value, std::string_view key)
    {
        if (value.kind() != Json::Kind::text)
            not_text (key);
        return value.as_text();
    }

    const Json& object;
};

// Returns the struct for kind, which converts to the variant alternative at the same position.
// Keys are read in the order written, so when several are wrong, the first one read decides the
// sentence the user sees.
Command read_kind (std::size_t kind, const Fields& f)
{
    switch (kind)
    {
        case 0:
        {
            AddMarker c;
            c.t = f.number ("t");
            c.name = f.optional_text ("name");
            c.colour = f.colour ("colour");
            c.note = f.optional_text ("note");
            c.id = f.optional_whole ("id", 0);
            return c;
        }
        case 1:
        {
            MoveMarker c;
            c.id = f.whole ("id");
            c.t = f.number ("t");
            return c;
        }
        case 2:
        {
            MoveMarkers c;
            c.ids = f.ids();
            c.dt = f.number ("dt");
            return c;
        }
        case 3:
        {
            RenameMarker c;
            c.id = f.whole ("id");
            c.name = f.text ("name");
            return c;
        }
        case 4:
        {
            RecolourMarkers c;
            c.ids = f.ids();
            c.colour = f.colour ("colour");
            return c;
        }
        case 5:
        {
            // The note may be left out, which empties it, whereas RenameMarker insists on a name
            // even if it is empty.
            SetMarkerNote c;
            c.id = f.whole ("id");
            c.note = f.optional_text ("note");
            return c;
        }
        case 6:
        {
            DeleteMarkers c;
            c.ids = f.ids();
            return c;
        }
        case 7:
        {
            AddSection c;
            c.t = f.number ("t");
            c.name = f.optional_text ("name");
            c.colour = f.colour ("colour");
            c.id = f.optional_whole ("id", 0);
            return c;
        }
        case 8:
        {
            MoveSection c;
            c.id = f.whole ("id");
            c.t = f.number ("t");
            return c;
        }
        case 9:
        {
            RenameSection c;
            c.id = f.whole ("id");
            c.name = f.text ("name");
            return c;
        }
        case 10:
        {
            RecolourSection c;
            c.id = f.whole ("id");
            c.colour = f.colour ("colour");
            return c;
        }
        case 11:
        {
            DeleteSection c;
            c.id = f.whole ("id");
            return c;
        }
        case 12:
        {
            RenameMarkers c;
            // The ids are read before the check because run_fits needs their count. With first at
            // 5 and three ids, the numbers used are 5, 6 and 7.
            c.first = f.optional_whole ("first", 1);
            c.ids = f.ids();
            // The numbering counts up from first once per named marker; refuse what would
            // pass the largest 64-bit value instead of overflowing.
            if (! run_fits (c.first, c.ids.size()))
                too_large ("first");
            c.pattern = f.text ("pattern");
            return c;
        }
        case 13:
        {
            AddMarkersFromHits c;
            // The member keeps its initial 0.5 unless a number is given.
            if (const auto level = f.optional_number ("level"))
                c.level = *level;
            c.lanes = f.texts ("lanes");
            c.runs = f.choice ("runs", runs_words, runs_values);
            c.form = f.form();
            return c;
        }
        case 14:
        {
            AddMarkersFromBars c;
            c.every = f.optional_whole ("every", 1);
            c.signatureChangesOnly = f.boolean ("signatureChangesOnly", false);
            c.form = f.form();
            return c;
        }
        case 15:
        {
            AddMarkersFromSections c;
            c.form = f.form();
            return c;
        }
        case 16:
        {
            AddMarkersFromMatches c;
            // The query times have keys of their own because "t0" and "t1" in this object belong
            // to the form, where they limit the range.
            c.queryT0 = f.number ("queryT0");
            c.queryT1 = f.number ("queryT1");
            c.copyQueryMarkers = f.boolean ("copyQueryMarkers", true);
            c.matches = f.matches();
            c.form = f.form();
            return c;
        }
        case 17:
        {
            DetectSections c;
            // The structure comes first because the check on firstId needs the number of its
            // sections.
            c.structure = f.structure();
            c.firstId = f.optional_whole ("firstId", 0);
            // Each detected section may take the next id up from firstId.
            if (! run_fits (c.firstId, c.structure.sections.size()))
                too_large ("firstId");
            return c;
        }
        case 18:
        {
            SuggestCues c;
            // The fallbacks given here overwrite the member initialisers, so a new default has to
            // be set in both places.
            c.sections = f.boolean ("sections", true);
            c.fills = f.boolean ("fills", true);
            c.hits = f.boolean ("hits", true);
            c.vocals = f.boolean ("vocals", true);
            c.density = f.choice ("density", density_words, density_values);
            c.form = f.form();
            return c;
        }
        case 19:
        {
            DoubleTempo c;
            c.t0 = f.number ("t0");
            c.t1 = f.number ("t1");
            return c;
        }
        // Takes kind 20, and would take any larger one too. A new command word therefore needs its
        // own case above, or its object would be read as a HalveTempo.
        default:
        {
            HalveTempo c;
            c.t0 = f.number ("t0");
            c.t1 = f.number ("t1");
            c.keep = f.number ("keep");
            return c;
        }
    }
}

} // namespace

// Gives the place of the key's word in words. An absent key, a null and an empty text give 0, so
// the first word must be the default. Words match exactly, case included: with the list "skip",
// "add", the text "add" gives 1 and "Add" is refused with the permitted words listed.
std::size_t read_choice (const Json& command, std::string_view key, NameList words)
{
    const Json* value = command.find (key);
    if (absent_or_null (value))
        return 0;
    if (value->kind() != Json::Kind::text)
        not_text (key);
    const std::string& text = value->as_text();
    if (text.empty())
        return 0;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] == text)
            return i;
    refuse (quoted (key) + " of the command is '" + text + "'; it must be one of " + join_names (words) + ".");
}

// The object test has to come before the first find, and the kind test on "cmd" before as_text.
// The temporary Fields lives until read_kind returns, so its reference to command stays valid
// throughout the reading.
Command command_from_json (const Json& command)
{
    if (command.kind() != Json::Kind::object)
        refuse ("A command is a JSON object.");
    const Json* word = command.find ("cmd");
    if (absent_or_null (word))
        missing ("cmd");
    if (word->kind() != Json::Kind::text)
        not_text ("cmd");
    const std::string& name = word->as_text();
    // The loop index is handed on as the kind: "HalveTempo" is found at 20 and lands in the
    // default case of read_kind.
    for (std::size_t kind = 0; kind < command_words.size(); ++kind)
        if (command_words[kind] == name)
            return read_kind (kind, Fields (command));
    refuse ("'" + name + "' is not a command this version knows.");
}

} // namespace velmora
