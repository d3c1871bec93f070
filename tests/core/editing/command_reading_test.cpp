// Reading commands from their JSON form: one row per case, each either the command it reads as
// or the exact sentence it is refused with.

#include "core/document/schema_error.h"
#include "core/editing/command_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace velmora;

namespace
{

// Feeds JSON texts to command_from_json and compares the outcome with a Command value or with the
// exact sentence of a SchemaError. The rows come from cases() and are made by reads or refused,
// which set whether a command is expected; the test picks its branch by that alone. Commands that
// carry a structure or the marker form take their text and their expected value from paired
// helpers, so both halves must stay in step. A second test walks the kinds in the order of the
// Command variant and checks the label of each.
struct Case
{
    std::string name;
    std::string json;
    std::optional<Command> expected; ///< none: refused with refusal
    std::string refusal;
};

// A structure object with the given number of detected sections, as a command carries it.
std::string structure_text (int sections)
{
    // The text is written by the structure's own to_json, so it follows that format when it
    // changes, and no JSON has to be kept by hand here.
    Structure structure;
    // The reader takes versions from 1 up: a structure with version 0 is one of the refused rows.
    structure.version = 1;
    for (int i = 0; i < sections; ++i)
    {
        DetectedSection section;
        // Starts lie 10 s apart, so two sections begin at 0 and 10 s. With a count of 0 the loop
        // is skipped and no section is written.
        section.t = 10.0 * i;
        section.name = "Verse";
        section.cluster = "A";
        structure.sections.push_back (section);
    }
    return structure.to_json().dump();
}

Structure read_structure (int sections)
{
    // The expected value goes through the same text and reader as the command's structure, so
    // whatever writing and reading do to a field happens on both sides of the comparison.
    return structure_from_json (Json::parse (structure_text (sections), 65), "structure");
}

// The value that form_keys below must read as. The row with every key compares the two, so a value
// changed in one has to be changed in the other.
MarkerForm full_form()
{
    MarkerForm form;
    form.t0 = 1.0;
    form.t1 = 20.0;
    form.section = 3;
    form.pattern = "Hit {n}";
    form.colouring = Colouring::one;
    form.colour = "#00ff00";
    form.near = NearMarkers::add;
    form.nearSeconds = 0.1;
    form.firstId = 40;
    return form;
}

// Has no braces and no comma at either end, so a row can put it after its own keys and close the
// object itself. The times are written as 1 and 20.0 on purpose of coverage: both spellings must
// read as numbers.
const std::string form_keys = R"("t0":1,"t1":20.0,"section":3,"pattern":"Hit {n}","colouring":"one",)"
                              R"("colour":"#00ff00","near":"add","nearSeconds":0.1,"firstId":40)";

// An expected command fills the optional, and this sends the row to the branch where a SchemaError
// is a failure.
Case reads (std::string name, std::string json, Command expected)
{
    return { std::move (name), std::move (json), std::move (expected), {} };
}

// An empty optional marks the row as one that must throw. The sentence has to match in full,
// including the key, the wrong word and the list of allowed words where the reader names them.
Case refused (std::string name, std::string json, std::string sentence)
{
    return { std::move (name), std::move (json), std::nullopt, std::move (sentence) };
}

// Rows follow the order of the variant's kinds, as their numbered headings show. The table is
// built when the test runs, by which time the global form_keys has been initialised.
std::vector<Case> cases()
{
    // Ten to the power 400 lies beyond the largest double, about 1.8e308, and is refused as too
    // large. The 1e20 in another row passes 64 bits but fits a double, so it reads as a time.
    const std::string ten_to_the_400 = "1" + std::string (400, '0');
    // Several rows fix how null, order and limits are treated. A null name reads as left out in
    // AddMarker, but RenameMarker needs its name and refuses null as missing; a null id, first or
    // firstId is refused, not defaulted. Keys are read in a fixed order: MoveMarker with a text id
    // and no t complains about the id. Numbering two markers from 9223372036854775806 ends on the
    // largest 64-bit number and reads, while starting one higher would overflow and is refused.
    std::vector<Case> rows {
        // The frame of every command.
        refused ("not an object", "[1]", "A command is a JSON object."),
        refused ("no cmd", "{}", "The command has no 'cmd'."),
        refused ("cmd null reads as missing", R"({"cmd":null})", "The command has no 'cmd'."),
        refused ("cmd not text", R"({"cmd":3})", "'cmd' of the command is not text."),
        refused ("word compared with its case", R"({"cmd":"addMarker","t":1})",
                 "'addMarker' is not a command this version knows."),

        // 0 AddMarker
        reads ("add marker, every field", R"({"cmd":"AddMarker","t":3,"name":"Drop","colour":"#e69f00","note":"n","id":7})",
               AddMarker { 3.0, "Drop", "#e69f00", "n", 7 }),
        reads ("add marker, extra keys ignored", R"({"cmd":"AddMarker","t":1.5,"ids":"x","whatever":[1]})",
               AddMarker { 1.5, "", std::nullopt, "", 0 }),
        reads ("add marker, null optionals", R"({"cmd":"AddMarker","t":2,"name":null,"colour":null,"note":null})",
               AddMarker { 2.0, "", std::nullopt, "", 0 }),
        reads ("a time too long for 64 bits is a number",
               R"({"cmd":"AddMarker","t":100000000000000000000})", AddMarker { 1e20, "", std::nullopt, "", 0 }),
        refused ("add marker without t", R"({"cmd":"AddMarker"})", "The command has no number 't'."),
        refused ("add marker t null", R"({"cmd":"AddMarker","t":null})", "The command has no number 't'."),
        refused ("add marker t text", R"({"cmd":"AddMarker","t":"3"})", "The command has no number 't'."),
        refused ("a time beyond every double", R"({"cmd":"AddMarker","t":)" + ten_to_the_400 + "}",
                 "'t' of the command is too large."),
        refused ("add marker id null", R"({"cmd":"AddMarker","t":1,"id":null})",
                 "'id' of the command is not a whole number."),
        refused ("add marker name not text", R"({"cmd":"AddMarker","t":1,"name":5})", "'name' of the command is not text."),
        refused ("add marker colour not text", R"({"cmd":"AddMarker","t":1,"colour":true})",
                 "'colour' of the command is not text."),
        refused ("add marker note not text", R"({"cmd":"AddMarker","t":1,"note":{}})", "'note' of the command is not text."),

        // 1 MoveMarker
        reads ("move marker", R"({"cmd":"MoveMarker","id":2,"t":4.25})", MoveMarker { 2, 4.25 }),
        refused ("move marker without id", R"({"cmd":"MoveMarker","t":4})", "The command has no 'id'."),
        refused ("an id written 3.0", R"({"cmd":"MoveMarker","id":3.0,"t":4})", "'id' of the command is not a whole number."),
        refused ("an id beyond 64 bits", R"({"cmd":"MoveMarker","id":9223372036854775808,"t":4})",
                 "'id' of the command is not a whole number."),
        refused ("id read before t", R"({"cmd":"MoveMarker","id":"a"})", "'id' of the command is not a whole number."),

        // 2 MoveMarkers
        reads ("move markers", R"({"cmd":"MoveMarkers","ids":[3,1],"dt":-0.5})", MoveMarkers { { 3, 1 }, -0.5 }),
        refused ("ids missing", R"({"cmd":"MoveMarkers","dt":1})", "The command has no list 'ids'."),
        refused ("ids null", R"({"cmd":"MoveMarkers","ids":null,"dt":1})", "The command has no list 'ids'."),
        refused ("an id entry as text", R"({"cmd":"MoveMarkers","ids":[1,"2"],"dt":1})",
                 "An id of the command is not a whole number."),
        refused ("an id entry with a fraction", R"({"cmd":"MoveMarkers","ids":[1.0],"dt":1})",
                 "An id of the command is not a whole number."),
        refused ("dt missing", R"({"cmd":"MoveMarkers","ids":[1]})", "The command has no number 'dt'."),

        // 3 RenameMarker
        reads ("rename marker to empty", R"({"cmd":"RenameMarker","id":1,"name":""})", RenameMarker { 1, "" }),
        refused ("rename marker without name", R"({"cmd":"RenameMarker","id":1})", "The command has no 'name'."),
        refused ("rename marker name null", R"({"cmd":"RenameMarker","id":1,"name":null})", "The command has no 'name'."),

        // 4 RecolourMarkers
        reads ("recolour markers", R"({"cmd":"RecolourMarkers","ids":[1,2],"colour":"#abcdef"})",
               RecolourMarkers { { 1, 2 }, "#abcdef" }),
        reads ("recolour markers without colour", R"({"cmd":"RecolourMarkers","ids":[1]})",
               RecolourMarkers { { 1 }, std::nullopt }),

        // 5 SetMarkerNote
        reads ("note absent is empty", R"({"cmd":"SetMarkerNote","id":4})", SetMarkerNote { 4, "" }),
        reads ("note", R"({"cmd":"SetMarkerNote","id":4,"note":"louder"})", SetMarkerNote { 4, "louder" }),

        // 6 DeleteMarkers
        reads ("an empty id list reads", R"({"cmd":"DeleteMarkers","ids":[]})", DeleteMarkers { {} }),

        // 7 AddSection
        reads ("add section", R"({"cmd":"AddSection","t":10,"name":"Verse","colour":"#112233","id":5})",
               AddSection { 10.0, "Verse", "#112233", 5 }),
        reads ("add section, id left out", R"({"cmd":"AddSection","t":10})", AddSection { 10.0, "", std::nullopt, 0 }),

        // 8 to 11
        reads ("move section", R"({"cmd":"MoveSection","id":2,"t":30.5})", MoveSection { 2, 30.5 }),
        reads ("rename section", R"({"cmd":"RenameSection","id":2,"name":"Chorus"})", RenameSection { 2, "Chorus" }),
        reads ("recolour section", R"({"cmd":"RecolourSection","id":2,"colour":"#FFAA00"})",
               RecolourSection { 2, "#FFAA00" }),
        reads ("delete section", R"({"cmd":"DeleteSection","id":9})", DeleteSection { 9 }),
        refused ("delete section without id", R"({"cmd":"DeleteSection"})", "The command has no 'id'."),

        // 12 RenameMarkers
        reads ("rename markers, first left out is 1", R"({"cmd":"RenameMarkers","ids":[1,2],"pattern":"M{n}"})",
               RenameMarkers { { 1, 2 }, "M{n}", 1 }),
        reads ("rename markers, negative first", R"({"cmd":"RenameMarkers","ids":[1],"pattern":"","first":-5})",
               RenameMarkers { { 1 }, "", -5 }),
        refused ("rename markers first null", R"({"cmd":"RenameMarkers","ids":[1],"pattern":"x","first":null})",
                 "'first' of the command is not a whole number."),
        refused ("first read before ids", R"({"cmd":"RenameMarkers","first":null})",
                 "'first' of the command is not a whole number."),
        refused ("rename markers without pattern", R"({"cmd":"RenameMarkers","ids":[1]})", "The command has no 'pattern'."),
        reads ("numbering that ends on the largest id", R"({"cmd":"RenameMarkers","ids":[1,2],"pattern":"x","first":9223372036854775806})",
               RenameMarkers { { 1, 2 }, "x", 9223372036854775806 }),
        refused ("numbering past the largest id", R"({"cmd":"RenameMarkers","ids":[1,2],"pattern":"x","first":9223372036854775807})",
                 "'first' of the command is too large."),

        // 13 AddMarkersFromHits and the form
        reads ("hits with defaults", R"({"cmd":"AddMarkersFromHits"})", AddMarkersFromHits {}),
        reads ("hits with every key", R"({"cmd":"AddMarkersFromHits","level":0.8,"lanes":["kick","snare"],"runs":"hits",)" + form_keys + "}",
               AddMarkersFromHits { 0.8, { "kick", "snare" }, HitRuns::hits, full_form() }),
        refused ("level as text", R"({"cmd":"AddMarkersFromHits","level":"high"})", "The command has no number 'level'."),
        refused ("lanes not a list", R"({"cmd":"AddMarkersFromHits","lanes":"kick"})", "'lanes' of the command is not a list."),
        refused ("a lane not text", R"({"cmd":"AddMarkersFromHits","lanes":["kick",1]})",
                 "An entry of 'lanes' of the command is not text."),
        refused ("runs in another case", R"({"cmd":"AddMarkersFromHits","runs":"Start"})",
                 "'runs' of the command is 'Start'; it must be one of start, hits."),
        refused ("near Skip", R"({"cmd":"AddMarkersFromHits","near":"Skip"})",
                 "'near' of the command is 'Skip'; it must be one of skip, add."),
        refused ("colouring not text", R"({"cmd":"AddMarkersFromHits","colouring":1})",
                 "'colouring' of the command is not text."),
        refused ("form section as text", R"({"cmd":"AddMarkersFromHits","section":"2"})",
                 "'section' of the command is not a whole number."),
        refused ("form nearSeconds as text", R"({"cmd":"AddMarkersFromHits","nearSeconds":"x"})",
                 "The command has no number 'nearSeconds'."),
        refused ("form firstId null", R"({"cmd":"AddMarkersFromHits","firstId":null})",
                 "'firstId' of the command is not a whole number."),

        // 14 AddMarkersFromBars
        reads ("bars", R"({"cmd":"AddMarkersFromBars","every":4,"signatureChangesOnly":true})",
               AddMarkersFromBars { 4, true, {} }),
        refused ("every null", R"({"cmd":"AddMarkersFromBars","every":null})", "'every' of the command is not a whole number."),
        refused ("signatureChangesOnly as text", R"({"cmd":"AddMarkersFromBars","signatureChangesOnly":"yes"})",
                 "'signatureChangesOnly' of the command is not true or false."),

        // 15 AddMarkersFromSections
        reads ("colouring empty gives source", R"({"cmd":"AddMarkersFromSections","colouring":"","section":null})",
               AddMarkersFromSections {}),

        // 16 AddMarkersFromMatches
        reads ("matches", R"({"cmd":"AddMarkersFromMatches","queryT0":1,"queryT1":2,"matches":[{"t":5,"score":0.9}],"copyQueryMarkers":false})",
               AddMarkersFromMatches { 1.0, 2.0, { MatchPoint { 5.0, 0.9 } }, false, {} }),
        refused ("matches missing", R"({"cmd":"AddMarkersFromMatches","queryT0":1,"queryT1":2})",
                 "The command has no list 'matches'."),
        refused ("a match not an object", R"({"cmd":"AddMarkersFromMatches","queryT0":1,"queryT1":2,"matches":[1]})",
                 "A command is a JSON object."),
        refused ("a match without score", R"({"cmd":"AddMarkersFromMatches","queryT0":1,"queryT1":2,"matches":[{"t":1}]})",
                 "The command has no number 'score'."),
        refused ("copyQueryMarkers read before matches", R"({"cmd":"AddMarkersFromMatches","queryT0":1,"queryT1":2,"copyQueryMarkers":0})",
                 "'copyQueryMarkers' of the command is not true or false."),

        // 17 DetectSections
        reads ("detect sections", R"({"cmd":"DetectSections","firstId":3,"structure":)" + structure_text (2) + "}",
               DetectSections { read_structure (2), 3 }),
        refused ("structure missing", R"({"cmd":"DetectSections"})", "The command has no object 'structure'."),
        refused ("the structure reader's own sentence", R"({"cmd":"DetectSections","structure":{"version":0}})",
                 "structure.version: expected a whole number from 1, found 0."),
        reads ("first ids that end on the largest id", R"({"cmd":"DetectSections","firstId":9223372036854775806,"structure":)" + structure_text (2) + "}",
               DetectSections { read_structure (2), 9223372036854775806 }),
        refused ("first ids past the largest id", R"({"cmd":"DetectSections","firstId":9223372036854775807,"structure":)" + structure_text (2) + "}",
                 "'firstId' of the command is too large."),

        // 18 SuggestCues
        reads ("suggest cues", R"({"cmd":"SuggestCues","fills":false,"vocals":null,"density":"many"})",
               SuggestCues { true, false, true, true, CueDensity::many, {} }),
        refused ("density word list in table order", R"({"cmd":"SuggestCues","density":"lots"})",
                 "'density' of the command is 'lots'; it must be one of normal, few, many."),

        // 19 and 20
        reads ("double the tempo", R"({"cmd":"DoubleTempo","t0":1,"t1":2.5})", DoubleTempo { 1.0, 2.5 }),
        reads ("halve the tempo", R"({"cmd":"HalveTempo","t0":1,"t1":2.5,"keep":1.5})", HalveTempo { 1.0, 2.5, 1.5 }),
        refused ("halve without keep", R"({"cmd":"HalveTempo","t0":1,"t1":2.5})", "The command has no number 'keep'."),
    };
    return rows;
}

} // namespace

// One loop serves both kinds of row. A mismatch is reported under the row's name and the later
// rows still run.
TEST (CommandReading, EachRowReadsAsItsCommandOrIsRefusedWithItsSentence)
{
    for (const auto& row : cases())
    {
        // The rows hold well-formed JSON: parsing takes place outside the try blocks, which are
        // there for the command reader's own complaints.
        const Json value = Json::parse (row.json, 65);
        if (row.expected.has_value())
        {
            try
            {
                const Command command = command_from_json (value);
                // Compared apart from the fields, so a word read as the wrong kind shows up as two
                // differing numbers.
                EXPECT_EQ (command.index(), row.expected->index()) << row.name;
                // Variant equality compares the kind and then its fields, so it also covers keys
                // that the text leaves out or sets to null: SuggestCues with a null vocals must
                // still have true there.
                EXPECT_TRUE (command == *row.expected) << row.name;
            }
            catch (const SchemaError& e)
            {
                // Only SchemaError is caught. Another exception would leave the loop, fail the
                // test and keep the later rows from running.
                ADD_FAILURE() << row.name << ": refused with " << e.what();
            }
        }
        else
        {
            try
            {
                (void) command_from_json (value);
                // Reached only when nothing was thrown, so a text that reads although it should be
                // refused does not pass unnoticed.
                ADD_FAILURE() << row.name << ": read without complaint";
            }
            catch (const SchemaError& e)
            {
                // In the structure row the sentence begins with structure.version, so the nested
                // reader's complaint has to come through unchanged, with the path it was given.
                EXPECT_EQ (std::string (e.what()), row.refusal) << row.name;
            }
        }
    }
}

// Ties together, for each kind, its word in the JSON, its place in the variant and its label. A
// kind added to Command needs a row at the same place here; one inserted in the middle moves the
// index of those after it.
TEST (CommandReading, EveryKindHasItsWordAndLabel)
{
    struct Label
    {
        std::string json;
        std::string label;
    };
    // Labels depend on the number of ids: two give 'Move 2 markers', one gives 'Colour marker'
    // without a number, and none gives 'Delete 0 markers' in the plural. Word and label may
    // differ, as RecolourMarkers is labelled with Colour.
    const Label rows[] = {
        { R"({"cmd":"AddMarker","t":1})", "Add marker" },
        { R"({"cmd":"MoveMarker","id":1,"t":1})", "Move marker" },
        { R"({"cmd":"MoveMarkers","ids":[1,2],"dt":1})", "Move 2 markers" },
        { R"({"cmd":"RenameMarker","id":1,"name":"a"})", "Rename marker" },
        { R"({"cmd":"RecolourMarkers","ids":[1]})", "Colour marker" },
        { R"({"cmd":"SetMarkerNote","id":1})", "Note on marker" },
        { R"({"cmd":"DeleteMarkers","ids":[]})", "Delete 0 markers" },
        { R"({"cmd":"AddSection","t":1})", "Add section" },
        { R"({"cmd":"MoveSection","id":1,"t":1})", "Move section start" },
        { R"({"cmd":"RenameSection","id":1,"name":"a"})", "Rename section" },
        { R"({"cmd":"RecolourSection","id":1})", "Colour section" },
        { R"({"cmd":"DeleteSection","id":1})", "Delete section" },
        { R"({"cmd":"RenameMarkers","ids":[1,2,3],"pattern":"x"})", "Rename 3 markers" },
        { R"({"cmd":"AddMarkersFromHits"})", "Add markers from hits" },
        { R"({"cmd":"AddMarkersFromBars"})", "Add markers from bars" },
        { R"({"cmd":"AddMarkersFromSections"})", "Add markers from sections" },
        { R"({"cmd":"AddMarkersFromMatches","queryT0":1,"queryT1":2,"matches":[]})", "Add markers to similar places" },
        { R"({"cmd":"DetectSections","structure":)" + structure_text (0) + "}", "Detect sections" },
        { R"({"cmd":"SuggestCues"})", "Suggest cues" },
        { R"({"cmd":"DoubleTempo","t0":1,"t1":2})", "Double the tempo" },
        { R"({"cmd":"HalveTempo","t0":1,"t1":2,"keep":1})", "Halve the tempo" },
    };
    // Counts along with the rows as the variant index expected next, so a row out of order fails
    // at its own place.
    std::size_t kind = 0;
    for (const auto& row : rows)
    {
        const Command command = command_from_json (Json::parse (row.json, 65));
        EXPECT_EQ (command.index(), kind) << row.label;
        EXPECT_EQ (command_label (command), row.label);
        ++kind;
    }
    // After the loop this is the number of rows, 21, which must equal the number of alternatives.
    // A kind added at the end of the variant without a row would pass the loop and fail only here.
    EXPECT_EQ (kind, std::variant_size_v<Command>);
    // The table deletes with an empty list, so the singular for exactly one id is checked
    // separately.
    EXPECT_EQ (command_label (DeleteMarkers { { 7 } }), "Delete marker");
}
