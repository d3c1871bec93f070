// The bytes of the audio exports, pinned by their SHA-256: a faster writer must write exactly
// the files the first one did, at every rate, width, channel count and level.

#include "core/export/export_writing.h"
#include "core/hash/sha256.h"
#include "tests/core/export/export_test_support.h"
#include "tests/support/map_builder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{

using velmora::ExportSettings;
using velmora::test::TempFolder;

/** A reproducible noise, louder than full scale now and then, with a NaN and an infinity. */
float noise_sample (std::uint64_t frame, std::uint32_t channel, float loudness)
{
    // The NaN falls on every channel, but the infinity at frame 1999 on channel 0 alone, so in a
    // song of several channels it meets ordinary samples in the same frame.
    if (frame == 777)
        return std::numeric_limits<float>::quiet_NaN();
    if (frame == 1999 && channel == 0)
        return -std::numeric_limits<float>::infinity();
    // The value depends on frame and channel alone, so samples may be asked for in any order.
    // Unsigned overflow wraps, which keeps the numbers the same on every platform. The + 1 keeps
    // frame 0 of channel 0 from starting at 0, which the shifts and the multiplication would leave
    // at 0.
    std::uint64_t x = frame * 2862933555777941757ULL + channel * 3037000493ULL + 1;
    x ^= x >> 29;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 32;
    // 24 bits over 2^24 fit a float exactly, so unit lies in [0, 1) and the sample runs from
    // -loudness up to just below loudness.
    const float unit = static_cast<float> (x & 0xffffff) / 16777216.0f;
    return (2.0f * unit - 1.0f) * loudness;
}

/** 4/4 bars at about 125 bpm with a 3/4 bar, markers at odd times, over `seconds`. */
velmora::BeatMap long_map (double seconds)
{
    // 11 s gives 5 bars, as 5.5 is cut. The next line writes to the third bar, so seconds must be
    // at least 6.
    std::vector<velmora::test::BarSpec> bars (static_cast<std::size_t> (seconds / 2.0));
    bars[2] = { 3, 3, 4 };
    auto map = velmora::test::build_map (bars, 0.37, 0.48, seconds);
    // For 11 s this adds ids 1 to 8, at 1.311 s up to 10.411 s; id 9 stops the loop, since 9 * 1.3
    // = 11.7.
    for (std::int64_t id = 1; id * 1.3 < seconds; ++id)
        map.cues.push_back (velmora::test::make_marker (id, static_cast<double> (id) * 1.3 + 0.011));
    return map;
}

struct Case
{
    const char* name;
    std::uint32_t songRate;
    std::uint32_t songChannels;
    float loudness;
    std::uint32_t rate;
    std::uint16_t bits;
    // Switches both files at once: it sets ltcStereo for the timecode and clickWithSong for the
    // click.
    bool withSong;
    int timecodeRate;
    double offset;
    double preroll;
    const char* timecodeSha;
    const char* clickSha;
};

TEST (ExportBytes, EveryAudioFileKeepsItsBytes)
{
    // The offsets place the song next to timecode boundaries: 59.5 s passes the minute half a
    // second in, 3599.0 s passes the hour after one second, and 0.0 with 2 s of preroll begins
    // before zero. Song rate and file rate agree in the first row and differ in the others.
    const Case cases[] = {
        { "mono 48 kHz 16-bit", 48000, 2, 0.5f, 48000, 16, false, 4, 3600.0, 0.0,
          "08869958a58201e02c13baa3c1980d490fa6e5f7365bea85df4b62e568cc9323",
          "24decef55f1e30d9b2e751ecba49d810327eecea0c29eedfe91c6d2e4a029965" },
        { "the song beside, 44.1 kHz 24-bit, drop-frame through a minute", 44100, 2, 1.4f, 48000, 24, true, 2, 59.5, 1.25,
          "07ca564c358fcd65c4c44f4bd2b19b48531109730aeef69f28bfd9d74c22d2af",
          "47d8f2f8d07672924aa705a3d7e29f6dba05ade3bdf171223dc7347fcca5494a" },
        { "three channels, 16-bit, 25 fps through midnight", 32000, 3, 0.9f, 44100, 16, true, 1, 0.0, 2.0,
          "2bacd9f907e00e34a7d3d26808fab6f762c1809428d92d1c10526299fd47ebfe",
          "ffeb84935b00c10d9dea8c1ed015e537cfea309e2a1c62cd61866730a9bf34ac" },
        { "a song at an odd rate beside 29.97 fps NDF", 44101, 2, 0.7f, 48000, 16, true, 3, 3599.0, 0.3,
          "be5d9c70401539bd74456eb4fd586fdec6a7c4c87ee7f21a65fe50bad001ffa4",
          "d63a50f13f99f0999af34c6f01d59ad490cf06a0762a7f61a885c629fe2455c9" },
        { "mono 8 kHz 24-bit at 24 fps", 22050, 1, 0.2f, 8000, 24, false, 0, 7.0, 0.5,
          "7c3cace071b9dac2f2944101b4e023affe8b8e95fc25740ba904823719f2f85f",
          "f1746f55bda600a3cdff2679d511feb0a8971b1ceb3acf28092fca88d08c1596" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new folder for each case, because the cases write the same two file names.
        const TempFolder folder;
        const double seconds = 11.0;
        const auto frames = static_cast<std::uint64_t> (seconds * c.songRate);
        const float loudness = c.loudness;
        const auto audio = velmora::test::make_audio (c.songRate, c.songChannels, frames, [loudness] (std::uint64_t f, std::uint32_t ch) {
            return noise_sample (f, ch, loudness);
        });
        ExportSettings settings;
        settings.folder = folder.path();
        settings.nameStart = "Song";
        settings.markers = false;
        settings.ltc = settings.click = true;
        settings.ltcRate = settings.clickRate = c.rate;
        settings.ltcBits = settings.clickBits = c.bits;
        settings.ltcStereo = settings.clickWithSong = c.withSong;
        settings.ltcPreroll = c.preroll;
        // This level and the song gain on the next line are the same in every case and shape the
        // hashed bytes too, so changing either one calls for new hashes.
        settings.ltcLevel = -7.5;
        settings.clickSong = 0.9;
        settings.timecode = { c.timecodeRate, c.offset, velmora::timecode_rounding_nearest };
        const auto outcome = velmora::write_export (velmora::plan_export (long_map (seconds), settings, audio), {}, nullptr);
        // Markers are switched off, which leaves the timecode and the click. Without both files
        // the hashes below would say nothing, so the test stops with the export's own message.
        ASSERT_EQ (outcome.written.size(), 2u) << outcome.message;
        EXPECT_EQ (velmora::sha256_file (folder.path() / "Song timecode.wav").value_or (""), c.timecodeSha);
        EXPECT_EQ (velmora::sha256_file (folder.path() / "Song click.wav").value_or (""), c.clickSha);
    }
}

} // namespace
