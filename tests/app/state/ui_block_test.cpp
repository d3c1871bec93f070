// The UI block after the song part: where it is looked for, what a block holds when written,
// and how each key reads back with its range.

#include "app/state/UiBlock.h"

#include "tests/app/state/little_endian.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using vm_app::ClickSettings;
using vm_app::UiLayout;
using Bytes = std::vector<std::uint8_t>;
using velmora::test::put_word;

/** "VMUI", a version and a length word, then the text. */
Bytes block (const std::string& text, std::uint32_t version = 1, std::uint32_t declared = ~0u)
{
    // The tag, version and length words take twelve bytes, so the text starts at offset 12.
    Bytes out { 'V', 'M', 'U', 'I' };
    put_word (out, version, 4);
    // A declared value of all ones stands for the true size of the text; any other value is
    // written as given, which lets a case claim more text than follows.
    put_word (out, declared == ~0u ? text.size() : declared, 4);
    out.insert (out.end(), text.begin(), text.end());
    return out;
}

Bytes chunk (const Bytes& part, const Bytes& ui)
{
    Bytes out = part;
    out.insert (out.end(), ui.begin(), ui.end());
    return out;
}

// The shortest song part the tests put before a block: songStateLength measures it as four bytes,
// so the UI block is looked for at offset 4.
const Bytes noSong { 'V', 'L', 'M', '0' };

UiLayout layoutOf (const Bytes& bytes) { return vm_app::readUiBlock (bytes.data(), bytes.size()); }
ClickSettings clickOf (const Bytes& bytes) { return vm_app::readClickBlock (bytes.data(), bytes.size()); }

TEST (UiBlock, TheBlockIsTheTagTheVersionTheLengthAndOneLineOfJson)
{
    UiLayout layout;
    layout.sideWidth = 320;
    layout.hitsHidden = true;
    // With default click settings the text ends after the layout keys: no click key is written.
    const auto withoutClick = vm_app::writeUiBlock (layout, {});
    const std::string text (withoutClick.begin() + 12, withoutClick.end());
    // The length is compared through its low byte alone, which holds only while the text stays
    // under 256 bytes. Here it is 96 bytes, so the other three length bytes are zero.
    EXPECT_EQ (Bytes (withoutClick.begin(), withoutClick.begin() + 12),
               (Bytes { 'V', 'M', 'U', 'I', 1, 0, 0, 0, static_cast<std::uint8_t> (text.size()), 0, 0, 0 }));
    EXPECT_EQ (text, R"({"sideWidth": 320, "sideCollapsed": false, "laneHeight": 0, "listHeight": 0, "hitsHidden": true})");

    // The values go in by position, so reordering members of the same kind in ClickSettings would
    // still compile and put them under the wrong keys.
    ClickSettings click { true, false, 0.8f, 1.5f, true, 0.0f, true };
    const auto withClick = vm_app::writeUiBlock ({}, click);
    const std::string clickText (withClick.begin() + 12, withClick.end());
    // A level is the float widened to double, not the decimal the user may have typed.
    EXPECT_NE (clickText.find (R"("hitsHidden": false, "clickBeats": true, "clickHits": false, "clickBeatLevel": 0.800000011920929, )"),
               std::string::npos)
        << clickText;
    // The closing brace is part of the searched text, so this also checks that the marker level is
    // the last key.
    EXPECT_NE (clickText.find (R"("clickMarkers": true, "clickMarkerLevel": 0.0})"), std::string::npos) << clickText;

    const auto back = clickOf (chunk (noSong, withClick));
    EXPECT_TRUE (back.present);
    // Exact comparison is right here: widening a float to double loses nothing, and the printed
    // digits are enough to give the same float back.
    EXPECT_EQ (back.beatLevel, 0.8f);
    EXPECT_EQ (back.hitLevel, 1.5f);
    EXPECT_TRUE (back.markers);
}

TEST (UiBlock, SizesOutOfTheirRangeReadAsZero)
{
    // A size out of range becomes 0 instead of the nearest end: sideWidth keeps 4000 but drops
    // 4001. 4294967297 is 2^32 + 1, which would pass as 1 if cut to 32 bits, and
    // 9223372036854775808 is one more than a signed 64-bit integer holds. A fraction is cut, 12.9
    // to 12, while a boolean or a string reads as 0.
    const struct
    {
        const char* json;
        int sideWidth, laneHeight, listHeight;
    } cases[] = {
        { R"({"sideWidth":4000,"laneHeight":1000,"listHeight":1})", 4000, 1000, 1 },
        { R"({"sideWidth":5000,"laneHeight":-3,"listHeight":4001})", 0, 0, 0 },
        { R"({"sideWidth":4001,"laneHeight":0,"listHeight":1e12})", 0, 0, 0 },
        { R"({"sideWidth":4294967297})", 0, 0, 0 },
        { R"({"sideWidth": 99999999999999999999, "laneHeight": -99999999999999999999, "listHeight": 9223372036854775808})", 0, 0, 0 },
        { R"({"sideWidth": true, "laneHeight": 12.9, "listHeight": "300"})", 0, 12, 0 },
        { R"({})", 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto layout = layoutOf (chunk (noSong, block (c.json)));
        // An object counts as a present layout even when it has no keys or all its sizes were
        // dropped.
        EXPECT_TRUE (layout.present) << c.json;
        EXPECT_EQ (layout.sideWidth, c.sideWidth) << c.json;
        EXPECT_EQ (layout.laneHeight, c.laneHeight) << c.json;
        EXPECT_EQ (layout.listHeight, c.listHeight) << c.json;
    }
}

TEST (UiBlock, LevelsAreClampedAndDefaultToOne)
{
    // The levels run from 0 to 1.5, so 2 reads as 1.5 and -1 as 0, and the missing hit level falls
    // back to 1.
    const auto click = clickOf (chunk (noSong, block (R"({"clickBeats":true,"clickBeatLevel":2,"clickMarkerLevel":-1})")));
    ASSERT_TRUE (click.present);
    EXPECT_TRUE (click.beats);
    EXPECT_EQ (click.beatLevel, 1.5f);
    EXPECT_EQ (click.hitLevel, 1.0f);
    EXPECT_EQ (click.markerLevel, 0.0f);

    // Other click keys do not make the settings present when clickBeats is missing.
    const auto absent = clickOf (chunk (noSong, block (R"({"clickHits":true,"clickBeatLevel":0.5})")));
    EXPECT_FALSE (absent.present);

    // Numbers past every range read as the nearest end; a number that is no number reads as 1.
    const auto huge = clickOf (chunk (noSong, block (R"({"clickBeats":true,"clickBeatLevel":99999999999999999999,"clickHitLevel":null,"clickMarkerLevel":"0.5"})")));
    ASSERT_TRUE (huge.present);
    EXPECT_EQ (huge.beatLevel, 1.5f);
    EXPECT_EQ (huge.hitLevel, 1.0f);
    EXPECT_EQ (huge.markerLevel, 1.0f);
}

TEST (UiBlock, ABlockThatDoesNotFitIsAbsent)
{
    const std::string text = R"({"sideWidth":10})";
    // The 8 taken off is the JSON around the filler, six characters before it and two after, so
    // the text is exactly 4097 bytes long.
    const std::string long4097 = "{\"a\":\"" + std::string (4097 - 8, 'x') + "\"}";
    const std::string long4096 = "{\"a\":\"" + std::string (4096 - 8, 'x') + "\"}";
    ASSERT_EQ (long4097.size(), 4097u);
    // Each refused case differs from a good block in one respect. Index 4 in the changed tag is
    // the block's first byte, right after the four of noSong. 1e400 refuses the whole block,
    // unlike a merely oversized integer, which only zeroes its own key.
    const struct
    {
        const char* name;
        Bytes bytes;
        bool present;
    } cases[] = {
        { "a good block", chunk (noSong, block (text)), true },
        { "4096 bytes of text", chunk (noSong, block (long4096)), true },
        { "4097 bytes of text", chunk (noSong, block (long4097)), false },
        { "another version", chunk (noSong, block (text, 2)), false },
        { "a length past the end", chunk (noSong, block (text, 1, static_cast<std::uint32_t> (text.size() + 1))), false },
        { "another tag", [&] { auto b = chunk (noSong, block (text)); b[4] = 'X'; return b; }(), false },
        { "a list", chunk (noSong, block ("[1]")), false },
        { "not JSON", chunk (noSong, block ("{side")), false },
        { "not UTF-8", chunk (noSong, block ("{\"a\": \"\xff\"}")), false },
        { "a number past a double", chunk (noSong, block ("{\"sideWidth\": 1e400}")), false },
        { "JSON with a comment", chunk (noSong, block ("{\"sideWidth\": 10 /* */}")), false },
        { "nothing after the song part", noSong, false },
        { "an unknown song part", chunk (Bytes { 'A', 'B', 'C', 'D' }, block (text)), false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (layoutOf (c.bytes).present, c.present) << c.name;
        // None of these texts has clickBeats, so the click settings are absent even where the
        // layout is present.
        EXPECT_FALSE (clickOf (c.bytes).present) << c.name;
    }
}

TEST (UiBlock, TheSongPartEndsAfterItsRecordsButAtMostSixteen)
{
    // The count in the header and the number of records written are separate, so a header can
    // promise more than follows. Each record takes nine bytes: an eight-byte length and one byte
    // of content.
    const auto container = [] (std::uint32_t count, std::uint32_t records) {
        Bytes out { 'V', 'L', 'M', 'R', 1, 0, 0, 0 };
        put_word (out, count, 4);
        for (std::uint32_t i = 0; i < records; ++i)
        {
            put_word (out, 1, 8);
            out.push_back (static_cast<std::uint8_t> (i));
        }
        return out;
    };
    const auto size = [] (const Bytes& b) { return vm_app::songStateLength (b.data(), b.size()); };

    // Bytes too short for their header count as song part whole, as do the eleven bytes below, one
    // short of the twelve that a container's header needs.
    EXPECT_EQ (size (Bytes { 'V', 'L', 'M' }), 3u);
    EXPECT_EQ (size (chunk (noSong, block ("{}"))), 4u);
    EXPECT_EQ (size (Bytes { 'V', 'L', 'M', 'R', 1, 0, 0, 0, 3, 0, 0 }), 11u);
    EXPECT_EQ (size (container (0, 0)), 12u);
    EXPECT_EQ (size (container (3, 3)), 12u + 3 * 9);

    // Twenty records: the UI block is looked for right after the sixteenth.
    const auto twenty = container (20, 20);
    EXPECT_EQ (size (twenty), 12u + 16 * 9);
    auto afterSixteen = container (20, 16);
    const auto ui = block (R"({"listHeight":77})");
    afterSixteen.insert (afterSixteen.end(), ui.begin(), ui.end());
    EXPECT_EQ (layoutOf (afterSixteen).listHeight, 77);
    // After the sixteenth record comes the seventeenth, not the tag, so the block at the real end
    // is not found.
    EXPECT_FALSE (layoutOf (chunk (twenty, ui)).present);

    // A record running past the end makes the whole chunk song part.
    auto cut = container (3, 2);
    // The third record claims 100 bytes and has none, which leaves a chunk of 12 + 18 + 8 = 38
    // bytes.
    put_word (cut, 100, 8);
    EXPECT_EQ (size (cut), cut.size());

    // What is kept of a chunk that cannot be shown leaves out a UI block that ends it, and only
    // when the chunk cannot be measured.
    const auto kept = [] (const Bytes& b) { return vm_app::keptSongPartLength (b.data(), b.size()); };
    // The block adds 29 bytes, still fewer than the 100 claimed, so the chunk stays unmeasurable.
    // A block of 100 bytes or more would complete the third record and no longer test this path.
    EXPECT_EQ (kept (chunk (cut, ui)), cut.size());
    EXPECT_EQ (kept (chunk (cut, block (""))), cut.size());
    EXPECT_EQ (kept (cut), cut.size());
    // All three records fit here, so the measured length of 39 is kept.
    EXPECT_EQ (kept (chunk (container (3, 3), ui)), 12u + 3 * 9);
    auto longer = chunk (cut, ui);
    // One more byte means the block's length no longer reaches exactly to the end of the chunk, so
    // nothing is left out.
    longer.push_back ('x');
    EXPECT_EQ (kept (longer), longer.size()) << "a UI block not at the end";
}

} // namespace
