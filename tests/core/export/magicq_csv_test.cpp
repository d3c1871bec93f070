/*
 * Checks how a map's markers become the MagicQ timecode CSV, and how those that miss the 24-hour
 * timecode day are counted. A test builds a small map, hands it over with timecode settings and an
 * optional offset, then compares the resulting fit: its text, its counts and the sentence on what
 * was left out. The counting constructor and the CSV writer run over the same cases, since they
 * must agree. The helpers for quoting, line flattening and rate checks are also tested alone.
 */
#include "core/export/magicq_csv.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_error.h"
#include "tests/core/export/export_test_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using velmora::TimecodeSettings;
using velmora::test::make_marker;

// Values for the first member of TimecodeSettings. The last test accepts rates 0 to 4 for MagicQ,
// so fps_50 lies just outside, though the counting still works with it.
constexpr int fps_25 = 1, fps_df = 2, fps_30 = 4, fps_50 = 5;

// The project offset applies only when a test passes no offset of its own.
velmora::BeatMap map_with (std::vector<velmora::Cue> cues, double project_offset = 0.0)
{
    velmora::BeatMap map;
    map.cues = std::move (cues);
    map.source.projectOffsetSec = project_offset;
    return map;
}

TEST (MagicqCsv, WritesOneLinePerMarkerInTimeOrder)
{
    // Out of time order on purpose. Markers 3 and 2 share 61.04 s and 2 must come out first, so a
    // tie does not keep the input order. At 25 fps, 61.04 s is frame 1526, which is 61 s and 1
    // frame.
    const auto map = map_with ({ make_marker (3, 61.04, "Chorus", "lights up"), make_marker (1, 0.0, "Verse; 1"),
                                 make_marker (2, 61.04, "Say \"go\"", "line one\r\nline two\tend"), make_marker (4, 2.0, "Drop, big") });
    const auto fit = velmora::write_magicq_csv (map, { fps_25, 0.0, velmora::timecode_rounding_nearest }, std::nullopt);
    EXPECT_EQ (fit.text, "Timecode,Name,Comment\r\n"
                         "00:00:00:00,\"Verse; 1\",\r\n"
                         "00:00:02:00,\"Drop, big\",\r\n"
                         "00:01:01:01,\"Say \"\"go\"\"\",line one line two end\r\n"
                         "00:01:01:01,Chorus,lights up\r\n");
    EXPECT_EQ (fit.inside, 4u);
    EXPECT_EQ (fit.leftOut, 0u);
    EXPECT_EQ (fit.left_out_text(), "");
}

TEST (MagicqCsv, UsesColonsAndDropFrameNumbering)
{
    // 60.06 s at 29.97 fps is frame 1800, which drop-frame counting labels 00:01:00;02.
    const auto map = map_with ({ make_marker (1, 60.06, "A") });
    const auto fit = velmora::write_magicq_csv (map, { fps_df, 0.0, velmora::timecode_rounding_nearest }, std::nullopt);
    // The separator before the frames stays a colon, even in drop-frame.
    EXPECT_EQ (fit.text, "Timecode,Name,Comment\r\n00:01:00:02,A,\r\n");
}

TEST (MagicqCsv, CountsTheMarkersOutsideTheTimecodeDay)
{
    struct Case { const char* name; std::vector<double> times; TimecodeSettings tc; std::optional<double> offset; double map_offset;
                  std::uint64_t inside, left_out, late; std::string text; };
    // At 25 fps, -0.01 s is frame -0.25: nearest gives 0 and keeps the marker, down gives -1 and
    // drops it. The settings' offset is added to the marker time, so 86390 + 15 passes 86400 s.
    const Case cases[] = {
        { "just before zero, rounded to nearest", { -0.01 }, { fps_25, 0.0, velmora::timecode_rounding_nearest }, {}, 0.0, 1, 0, 0, "" },
        { "just before zero, rounded down", { -0.01 }, { fps_25, 0.0, velmora::timecode_rounding_down }, {}, 0.0, 0, 1, 0,
          "1 marker lies before 00:00:00:00" },
        { "past the day", { 15.0 }, { fps_30, 86390.0, velmora::timecode_rounding_nearest }, {}, 0.0, 0, 1, 1,
          "1 marker lies at 24:00:00:00 or later" },
        { "one on each side", { -5.0, 1.0, 86401.0 }, { fps_30, 0.0, velmora::timecode_rounding_nearest }, {}, 0.0, 1, 2, 1,
          "2 markers lie outside 00:00:00:00 to 24:00:00:00" },
        { "the map's own offset", { 1.0, 2.0 }, { fps_25, 0.0, velmora::timecode_rounding_nearest }, {}, -1.5, 1, 1, 0,
          "1 marker lies before 00:00:00:00" },
        { "the given offset wins", { 1.0, 2.0 }, { fps_25, 0.0, velmora::timecode_rounding_nearest }, 0.0, -1.5, 2, 0, 0, "" },
        { "three late", { 1.0, 2.0, 3.0 }, { fps_50, 86400.0, velmora::timecode_rounding_nearest }, {}, 0.0, 0, 3, 3,
          "3 markers lie at 24:00:00:00 or later" },
    };
    for (const auto& c : cases)
    {
        std::vector<velmora::Cue> cues;
        for (const double t : c.times)
            cues.push_back (make_marker (static_cast<std::int64_t> (cues.size() + 1), t, "M"));
        const auto map = map_with (cues, c.map_offset);
        // Counts without writing, so its text must stay empty while its numbers match the
        // writer's.
        const velmora::TimecodeFit counted (map, c.tc, c.offset);
        const auto written = velmora::write_magicq_csv (map, c.tc, c.offset);
        for (const velmora::TimecodeFit* fit : { &counted, &written })
        {
            // The late markers are part of leftOut, not a third group: -5, 1 and 86401 s give 1
            // inside, 2 left out and 1 late.
            EXPECT_EQ (fit->inside, c.inside) << c.name;
            EXPECT_EQ (fit->leftOut, c.left_out) << c.name;
            EXPECT_EQ (fit->late, c.late) << c.name;
            EXPECT_EQ (fit->left_out_text(), c.text) << c.name;
        }
        EXPECT_EQ (counted.text, "") << c.name;
    }
}

TEST (MagicqCsv, AMapWithoutMarkersGivesTheHeaderAlone)
{
    const auto fit = velmora::write_magicq_csv (velmora::BeatMap(), {}, std::nullopt);
    EXPECT_EQ (fit.text, "Timecode,Name,Comment\r\n");
    EXPECT_EQ (fit.inside + fit.leftOut + fit.late, 0u);
}

TEST (MagicqCsv, RefusesAnOffsetThatIsNotANumber)
{
    const auto map = map_with ({ make_marker (1, 1.0, "A") });
    const std::string sentence = "The offsets of the MagicQ file must be numbers of seconds.";
    const double inf = std::numeric_limits<double>::infinity();
    // NaN comes in as the given offset here and infinity through the settings below; both must end
    // in the same sentence.
    EXPECT_EQ (velmora::test::error_text_of<velmora::ExportError> ([&] { (void) velmora::write_magicq_csv (map, {}, std::nan ("")); }),
               sentence);
    EXPECT_EQ (velmora::test::error_text_of<velmora::ExportError> ([&] { (void) velmora::TimecodeFit (map, { fps_25, inf, 0 }, {}); }),
               sentence);
}

TEST (MagicqCsv, FieldsAndRates)
{
    struct Case { const char* text; const char* field; };
    // A comma, a semicolon or a quote brings on the quoting, and inner quotes are doubled, so "q"
    // ends up with three on each side.
    const Case fields[] = { { "", "" }, { "plain", "plain" }, { "a,b", "\"a,b\"" }, { "a;b", "\"a;b\"" }, { "\"q\"", "\"\"\"q\"\"\"" } };
    for (const auto& c : fields)
        EXPECT_EQ (velmora::magicq_field (c.text), c.field) << c.text;
    // CR LF collapses to one space, but LF CR is two breaks and leaves two.
    EXPECT_EQ (velmora::single_line ("a\r\nb\rc\nd\te\n\r"), "a b c d e  ");
    EXPECT_EQ (velmora::magicq_timecode_text ({ false, 1, 2, 3, 4 }), "01:02:03:04");
    for (int rate = 0; rate < 7; ++rate)
        EXPECT_EQ (velmora::is_magicq_rate (rate), rate < 5) << rate;
}

} // namespace
