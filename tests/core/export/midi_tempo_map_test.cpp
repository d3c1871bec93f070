#include "core/export/export_error.h"
#include "core/export/export_grid.h"
#include "core/export/midi_events.h"
#include "core/export/midi_profile.h"
#include "core/export/midi_tempo_map.h"

#include "tests/core/export/midi_second_reader.h"
#include "tests/support/error_text.h"
#include "tests/support/map_builder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{

using velmora::MidiBytes;
using velmora::test::BarSpec;
using velmora::test::build_map;

constexpr double beat = 0.5;

/** Bytes from hex pairs; spaces are ignored. */
MidiBytes hex (const std::string& pairs)
{
    MidiBytes out;
    std::string digits;
    for (const char c : pairs)
        if (c != ' ')
            digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back (static_cast<std::uint8_t> (std::stoi (digits.substr (i, 2), nullptr, 16)));
    return out;
}

MidiBytes ascii (const std::string& text)
{
    return MidiBytes (text.begin(), text.end());
}

MidiBytes join (std::initializer_list<MidiBytes> pieces)
{
    MidiBytes out;
    for (const auto& piece : pieces)
        out.insert (out.end(), piece.begin(), piece.end());
    return out;
}

MidiBytes midi_of (const velmora::BeatMap& map, bool with_markers = false)
{
    velmora::MidiOptions options;
    options.withMarkers = with_markers;
    return velmora::write_midi_tempo_map (map, options);
}

std::string midi_error (const velmora::BeatMap& map)
{
    return velmora::test::error_text_of<velmora::ExportError> ([&] { (void) midi_of (map); });
}

const MidiBytes file_header = join ({ ascii ("MThd"), hex ("00000006 0001 0002 03C0") });
const MidiBytes tempo_track_name = join ({ hex ("00 FF03 11"), ascii ("Velmora tempo map") });
const MidiBytes guide_track_name = join ({ hex ("00 FF03 0D"), ascii ("Velmora guide") });

TEST (MidiTempoMap, GoldenFileOfTwoBarsOf44At120)
{
    // One 4/4 and one tempo of 500000 at tick 0; a note 76 every 3840 ticks and 77 on the other
    // quarters, each 480 ticks long (delta 480 is 83 60); the tracks end at 7680 (BC 00).
    std::string guide_notes = "00 994C70  8360 894C00";
    for (int k = 1; k < 8; ++k)
        guide_notes += k % 4 == 0 ? " 8360 994C70  8360 894C00" : " 8360 994D50  8360 894D00";
    const MidiBytes expected = join ({ file_header, ascii ("MTrk"), hex ("00000029"), tempo_track_name, hex ("00 FF5804 04021808"),
                                       hex ("00 FF5103 07A120"), hex ("BC00 FF2F00"), ascii ("MTrk"), hex ("00000065"),
                                       guide_track_name, hex (guide_notes), hex ("8360 FF2F00") });
    EXPECT_EQ (midi_of (build_map ({ {}, {} }, 0.0, beat)), expected);
}

TEST (MidiTempoMap, GoldenFileOfTwoBarsOf68)
{
    // 6/8 is bytes 6, 3, 12, 8; a dotted quarter of 0.75 s is still 500000 per quarter; beat
    // units of 480 ticks put the notes 1440 apart, each 720 long (85 50); the end is 5760 (AD 00).
    const auto map = build_map ({ { .beats = 2, .num = 6, .den = 8, .beat_units = 3 }, { .beats = 2, .num = 6, .den = 8, .beat_units = 3 } },
                                0.0, 0.75);
    const MidiBytes expected = join ({ file_header, ascii ("MTrk"), hex ("00000029"), tempo_track_name, hex ("00 FF5804 06030C08"),
                                       hex ("00 FF5103 07A120"), hex ("AD00 FF2F00"), ascii ("MTrk"), hex ("0000003D"), guide_track_name,
                                       hex ("00 994C70  8550 894C00  8550 994D50  8550 894D00  8550 994C70  8550 894C00  8550 994D50  8550 894D00"),
                                       hex ("8550 FF2F00") });
    EXPECT_EQ (midi_of (map), expected);
}

TEST (MidiEvents, VariableLengthQuantitiesAndTheOtherPieces)
{
    struct Case { std::uint64_t value; const char* bytes; };
    const Case cases[] = { { 0, "00" },          { 0x40, "40" },        { 0x7F, "7F" },          { 0x80, "8100" },
                           { 0x2000, "C000" },   { 0x3FFF, "FF7F" },    { 0x4000, "818000" },    { 0x1FFFFF, "FFFF7F" },
                           { 0x200000, "81808000" }, { 0x0FFFFFFF, "FFFFFF7F" } };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::midi_vlq (c.value), hex (c.bytes)) << c.value;

    EXPECT_EQ (velmora::midi_tempo_event (1), hex ("FF5103 000001"));
    EXPECT_EQ (velmora::midi_tempo_event (16777215), hex ("FF5103 FFFFFF"));
    EXPECT_EQ (velmora::midi_time_signature_event (255, 64), hex ("FF5804 FF060108"));
    EXPECT_EQ (velmora::midi_time_signature_event (3, 1), hex ("FF5804 03006008"));
    EXPECT_EQ (velmora::midi_text_event (velmora::midi_marker, std::string (200, 'x')), join ({ hex ("FF06 8148"), ascii (std::string (200, 'x')) }));

    // Sorted by tick, then order, made order kept for ties; the end at the later of the two.
    const MidiBytes chunk = velmora::midi_track_chunk ({ { 10, 3, hex ("AA") }, { 10, 1, hex ("BB") }, { 0, 2, hex ("CC") }, { 10, 1, hex ("DD") } }, 4);
    EXPECT_EQ (chunk, join ({ ascii ("MTrk"), hex ("0000000C"), hex ("00CC 0ABB 00DD 00AA 00FF2F00") }));
}

TEST (MidiTempoMap, TheLimitsOfAMidiFile)
{
    EXPECT_EQ (midi_error (build_map ({ { .beats = 7, .num = 7, .den = 128 } }, 0.0, beat)),
               "Bar 1 has the denominator 128, which a MIDI file cannot hold.");
    EXPECT_EQ (midi_error (build_map ({ { .beats = 3, .num = 3, .den = 12 } }, 0.0, beat)),
               "Bar 1 has the denominator 12, which a MIDI file cannot hold.");
    EXPECT_EQ (midi_error (build_map ({ {}, { .beats = 256, .num = 256 } }, 0.0, beat)),
               "Bar 2 has 256 beat units; a MIDI file holds at most 255.");
    EXPECT_NO_THROW ((void) midi_of (build_map ({ { .beats = 255, .num = 255 } }, 0.0, beat)));
    EXPECT_NO_THROW ((void) midi_of (build_map ({ {}, { .starts_segment = true, .gap_before = 600 * beat } }, 0.0, beat)))
        << "a gap bar of 255 beats";

    // Quarter notes of 20 s, and a gap that needs 17 s a quarter note in a 255-beat bar.
    EXPECT_EQ (midi_error (build_map ({ {} }, 0.0, 20.0)),
               "Bar 1 needs a tempo of 20.000 s per quarter note, which a MIDI file cannot hold (the limit is 16.777 s).");
    EXPECT_EQ (midi_error (build_map ({ {}, { .starts_segment = true, .gap_before = 255 * 17.0 } }, 0.0, beat)),
               "The gap that is bar 2 needs a tempo of 17.000 s per quarter note, which a MIDI file cannot hold (the limit is 16.777 s).");

    // 70000 bars of 4/4 are 268800000 ticks, beyond the 268435455 that four VLQ bytes hold.
    EXPECT_EQ (midi_error (build_map (std::vector<BarSpec> (70000), 0.0, beat)),
               "The map ends 38.9 hours after the start of the timeline, which is more than a MIDI file can hold at this tempo. "
               "Move the song's item earlier in the project.");
    EXPECT_NO_THROW ((void) midi_of (build_map (std::vector<BarSpec> (69900), 0.0, beat)));
}

TEST (MidiProfiles, KeysAndLabelsReadBackExactly)
{
    EXPECT_EQ (velmora::parse_midi_profile ("reaper"), velmora::MidiProfile::reaper);
    EXPECT_EQ (velmora::parse_midi_profile ("REAPER"), velmora::MidiProfile::reaper);
    EXPECT_EQ (velmora::parse_midi_profile ("generic"), velmora::MidiProfile::generic);
    EXPECT_EQ (velmora::parse_midi_profile ("Other DAW (generic)"), velmora::MidiProfile::generic);
    EXPECT_FALSE (velmora::parse_midi_profile ("Reaper").has_value());
    EXPECT_FALSE (velmora::parse_midi_profile ("").has_value());
    EXPECT_EQ (velmora::midi_profile_name (velmora::MidiProfile::generic).key, "generic");
    EXPECT_TRUE (velmora::midi_profile_name (velmora::MidiProfile::reaper).note.starts_with ("In REAPER: drag the file"));
}

//==============================================================================
// The Debian tools read the files back.

class MidiTools : public ::testing::Test
{
protected:
    std::filesystem::path write (const std::string& name, const MidiBytes& bytes) const
    {
        const auto path = folder.path() / name;
        std::ofstream out (path, std::ios::binary);
        out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
        return path;
    }

    velmora::test::TempFolder folder { "velmora-midi" };
};

/** From 1 s (a 2-beat lead-in): a 4/4 bar, a 6/8 bar of two 0.5 s beats, a gap of 1.5 s, a
    4/4 bar and a 2-beat final bar in 4/4; a section and markers, one before the timeline. */
velmora::BeatMap varied_song()
{
    auto map = build_map ({ {}, { .beats = 2, .num = 6, .den = 8, .beat_units = 3 }, { .starts_segment = true, .gap_before = 3 * beat },
                            { .beats = 2, .partial = "final" } },
                          1.0, beat);
    map.sections = { velmora::test::section (1, 1.0, "Intro") };
    map.cues = { velmora::test::cue (1, 1.0, "Drop"), velmora::test::cue (2, -0.5, "Early") };
    return map;
}

TEST_F (MidiTools, MidicsvListsTheHeaderTracksSignaturesTemposMarkersAndNotes)
{
    if (const auto missing = velmora::test::midicsv_missing(); ! missing.empty())
        GTEST_SKIP() << missing;
    const auto lines = velmora::test::midicsv_lines (write ("song.mid", midi_of (varied_song(), true)));
    ASSERT_FALSE (lines.empty());

    std::vector<std::string> tempo_lines;
    std::size_t notes_on = 0;
    std::size_t notes_off = 0;
    for (const std::string& line : lines)
    {
        if (line.starts_with ("1, "))
            tempo_lines.push_back (line);
        notes_on += line.find ("Note_on_c, 9, ") != std::string::npos;
        notes_off += line.find ("Note_off_c, 9, ") != std::string::npos;
    }
    EXPECT_EQ (lines.front(), "0, 0, Header, 1, 2, 960");
    EXPECT_NE (std::find (lines.begin(), lines.end(), "2, 0, Title_t, \"Velmora guide\""), lines.end());
    // Worked out by hand: the lead-in 2/4 (0-1920), 4/4 (1920-5760), 6/8 (5760-8640) whose
    // dotted quarters of 0.5 s make 333333, the gap of 1.5 s at that tempo is 4.5 quarter notes,
    // which rounds (half to even) to a 4/4 gap bar of 375000 (8640-12480), then 4/4 at 500000
    // (12480-16320) and the 2/4 final bar (16320-18240), whose tempo makes up the microsecond
    // the 6/8 bar's rounding left behind; then the song's 4/4 again. Intro and Drop sit on bar 2,
    // the early marker on tick 0.
    const std::vector<std::string> expected = {
        "1, 0, Start_track",
        "1, 0, Title_t, \"Velmora tempo map\"",
        "1, 0, Time_signature, 2, 2, 24, 8",
        "1, 0, Tempo, 500000",
        "1, 0, Marker_t, \"Early\"",
        "1, 1920, Time_signature, 4, 2, 24, 8",
        "1, 1920, Marker_t, \"Intro\"",
        "1, 1920, Marker_t, \"Drop\"",
        "1, 5760, Time_signature, 6, 3, 12, 8",
        "1, 5760, Tempo, 333333",
        "1, 8640, Time_signature, 4, 2, 24, 8",
        "1, 8640, Tempo, 375000",
        "1, 8640, Marker_t, \"gap\"",
        "1, 12480, Tempo, 500000",
        "1, 16320, Time_signature, 2, 2, 24, 8",
        "1, 16320, Tempo, 500001",
        "1, 18240, Time_signature, 4, 2, 24, 8",
        "1, 18240, End_track",
    };
    EXPECT_EQ (tempo_lines, expected);
    EXPECT_EQ (notes_on, 4u + 2u + 4u + 2u) << "one note per beat of the map's bars";
    EXPECT_EQ (notes_off, notes_on);
}

/** 1000 bars of 4/4 whose quarter note wanders between 0.4 and 0.6 s with seeded jitter. */
velmora::BeatMap wandering_song()
{
    auto map = build_map (std::vector<BarSpec> (1000), 0.7, beat);
    std::mt19937 random (20261226);
    std::uniform_real_distribution<double> jitter (-0.01, 0.01);
    auto beats = *map.beats;
    double t = 0.7;
    for (std::size_t k = 0; k < beats.size(); ++k)
    {
        beats[k].t = t;
        t += 0.5 * (1.0 + 0.2 * std::sin (static_cast<double> (k) / 150.0)) * (1.0 + jitter (random));
    }
    map.beats = std::make_shared<const std::vector<velmora::Beat>> (std::move (beats));
    return map;
}

TEST_F (MidiTools, MidoFindsEveryTempoPieceEndingWithinHalfAMicrosecondPerQuarterNote)
{
    if (const auto missing = velmora::test::mido_missing(); ! missing.empty())
        GTEST_SKIP() << missing;
    const auto map = wandering_song();
    const auto grid = velmora::export_grid (map, std::nullopt, 255);
    const auto path = write ("wandering.mid", midi_of (map));

    // Every tempo piece's end: its tick, the grid's time there and its quarter notes.
    struct PieceEnd { std::int64_t tick; double time; double quarters; };
    std::vector<PieceEnd> ends;
    std::int64_t bar_tick = 0;
    std::vector<std::int64_t> ticks;
    for (const auto& bar : grid.bars)
    {
        const std::int64_t unit = 3840 / bar.den;
        for (std::size_t i = 0; i < bar.tempos.size(); ++i)
        {
            const bool last = i + 1 == bar.tempos.size();
            const std::int64_t b = last ? bar.num : bar.tempos[i + 1].at;
            ends.push_back ({ bar_tick + unit * b, last ? bar.end : bar.time_at (static_cast<double> (b)),
                              static_cast<double> (b - bar.tempos[i].at) * 4.0 / static_cast<double> (bar.den) });
            ticks.push_back (ends.back().tick);
        }
        bar_tick += unit * bar.num;
    }
    const auto times = velmora::test::mido_times (path, ticks);
    ASSERT_EQ (times.size(), ends.size());
    double worst = 0.0;
    for (std::size_t k = 0; k < ends.size(); ++k)
    {
        const PieceEnd& end = ends[k];
        const double error = std::fabs (times[k] - end.time);
        // Half a microsecond per quarter note, and a nanosecond for mido's own sums.
        EXPECT_LE (error, 0.5e-6 * end.quarters + 1e-9) << "the piece ending at tick " << end.tick;
        worst = std::max (worst, error);
    }
    EXPECT_EQ (ends.size(), 1001u) << "a lead-in bar and the 1000 bars";
    EXPECT_LE (worst, 2.0e-6 + 1e-9) << "the error stays that of one bar after " << ends.size() << " pieces";
}

} // namespace
