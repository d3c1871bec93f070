/*
 * Checks how a cached analysis folder is read: the manifest first, then the four arrays, then
 * lanes.json if the manifest lists it. AnalysisFolder supplies a fresh folder, and a test spoils
 * one thing in it and compares the message of the DecodeError. Since the manifest records file
 * sizes, most setups write a file and then the manifest again, so that the size check passes and
 * the intended fault is reached. The later tests hold array headers against the counts and
 * duration in the manifest, so that oversized arrays are refused before their values are read.
 */
#include "core/decoder/cached_analysis.h"

#include "core/analysis/analysis_folder.h"

#include "core/decoder/decode_error.h"
#include "core/files/files.h"
#include "analysis_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using decoder_test::AnalysisFolder;
using decoder_test::array_names;
using velmora::Json;

// In each lane "t" and "strength" must be equally long; both may be empty, as in "all".
const std::string lanes_text =
    R"({"schema": "velmora.lanes", "version": 1, "lanes": {"kick": {"t": [0.5], "strength": [1.0]}, "all": {"t": [], "strength": []}}})";

/** Lists the four arrays and the named extra files in the manifest. */
void list_with (const AnalysisFolder& f, std::vector<std::string> extra)
{
    // Works on a copy, since array_names is shared by the tests. The manifest is written anew from
    // the files on disk, so call this after the last put; members of an earlier manifest, such as
    // "views", are lost.
    auto listed = array_names;
    listed.insert (listed.end(), extra.begin(), extra.end());
    f.put_manifest (Json::object(), listed);
}

TEST (CachedAnalysis, ReadsManifestArraysAndListedLanes)
{
    const AnalysisFolder f;
    f.put_standard();
    f.put ("lanes.json", lanes_text);
    // put_standard has listed the four arrays only. Without this second manifest lanes.json would
    // lie in the folder unopened.
    list_with (f, { "lanes.json" });

    const auto analysis = velmora::read_cached_analysis (f.folder, true);
    EXPECT_EQ (analysis.manifest.find ("analysisKey")->as_text(), AnalysisFolder::key);
    EXPECT_EQ (analysis.beatLogits, (std::vector<float> { -8.0f, 0.0f, 8.5f }));
    EXPECT_EQ (analysis.downbeatLogits, (std::vector<float> { 1.0f, -1.0f, 0.25f }));
    EXPECT_EQ (analysis.onset, (std::vector<float> { 0.0f, 2.0f, 4.0f, 1.0f }));
    EXPECT_EQ (analysis.onsetLow, (std::vector<float> { 1.0f, 2.0f })); // widened from half precision
    ASSERT_TRUE (analysis.lanes);
    // The lanes keep the order of the JSON text, "kick" before "all", and are not sorted by name.
    ASSERT_EQ (analysis.lanes->size(), 2u);
    EXPECT_EQ ((*analysis.lanes)[0].name, "kick");
    EXPECT_EQ ((*analysis.lanes)[0].t, (std::vector<double> { 0.5 }));
    EXPECT_EQ ((*analysis.lanes)[1].name, "all");
}

TEST (CachedAnalysis, OpensNoLanesFileTheManifestDoesNotList)
{
    const AnalysisFolder f;
    f.put_standard();
    f.put ("lanes.json", "this is not JSON"); // lies in the folder, but is not listed
    const auto analysis = velmora::read_cached_analysis (f.folder, true);
    // The text in lanes.json would be refused if it were parsed, so an empty result without an
    // exception shows that the file was left alone.
    EXPECT_FALSE (analysis.lanes);
}

TEST (CachedAnalysis, TakesAnyShapeAndFiniteValues)
{
    const AnalysisFolder f;
    f.put ("beat_logits.npy", decoder_test::npy_f2 ({ 0x8000, 0x0001, 0x7bff })); // -0.0, smallest subnormal, 65504
    f.put ("downbeat_logits.npy", decoder_test::npy_f4 ({ std::numeric_limits<float>::denorm_min(), -0.0f }));
    // An array of no values is valid and gives an empty vector. The arrays here have 3, 2, 0 and 2
    // values, so without counts in the manifest their lengths need not agree.
    f.put ("onset.npy", decoder_test::npy_f4 ({}));
    f.put ("onset_low.npy", decoder_test::npy_file ("<f4", 2, std::string (8, '\0')));
    list_with (f, {});

    const auto analysis = velmora::read_cached_analysis (f.folder, true);
    ASSERT_EQ (analysis.beatLogits.size(), 3u);
    // -0.0 equals 0.0 in a comparison, so only the sign bit shows that the sign survived the
    // widening.
    EXPECT_TRUE (std::signbit (analysis.beatLogits[0]));
    // The smallest half-precision subnormal is 2 to the power -24, which a 32-bit float holds
    // exactly as a normal number.
    EXPECT_EQ (analysis.beatLogits[1], std::ldexp (1.0f, -24));
    EXPECT_EQ (analysis.beatLogits[2], 65504.0f);
    EXPECT_EQ (analysis.downbeatLogits.size(), 2u);
    EXPECT_TRUE (analysis.onset.empty());
    EXPECT_EQ (analysis.onsetLow, (std::vector<float> { 0.0f, 0.0f }));
}

TEST (CachedAnalysis, RefusesAFolderWithTheFolderNamed)
{
    using Setup = std::function<void (const AnalysisFolder&)>;
    // One way to spoil a folder, with the message it must lead to. The setup runs on a new folder,
    // and published is passed on to read_cached_analysis.
    struct Case
    {
        const char* name;
        Setup setup;
        bool published;
        std::string message; ///< with <F> for the folder, "" when read
    };
    const std::string invalid = "<F> is not a valid analysis result.";
    const std::string not_numbers = "The cached analysis in <F> holds values that are not numbers. Delete that folder and run the analysis again.";
    // Wraps the cause in the sentence shared by the lanes refusals, leaving <F> to be filled in by
    // the loop below.
    const auto lanes_fault = [] (const std::string& cause)
    {
        return "The cached lanes in <F> cannot be read (" + cause + "). Delete that folder and run the analysis again.";
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two stages show in the messages. What the manifest check finds gives the bare "is not a
    // valid analysis result."; what comes up while an array is read adds the cause in brackets.
    // The same broken .npy file therefore gives the bare text when it is listed and the longer one
    // when it is not.
    const Case cases[] = {
        { "no manifest", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              std::filesystem::remove (f.folder / "manifest.json");
          }, true, invalid },
        { "manifest not JSON", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              f.put ("manifest.json", "{\"files\": ");
          }, true, invalid },
        { "a listed file of another size", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              // Written after the manifest and not listed again: one float in place of four makes
              // the file 12 bytes shorter than the size recorded.
              f.put ("onset.npy", decoder_test::npy_f4 ({ 1.0f }));
          }, true, invalid },
        { "key of another folder when published", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              f.put_manifest (Json::parse (R"({"analysisKey": "cfe3-cft5-0123abcd"})", 65), array_names);
          }, true, invalid },
        { "key of another folder when not published", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              // The same wrong key as in the case before. With published false it is not held
              // against the folder name, and the folder is read.
              f.put_manifest (Json::parse (R"({"analysisKey": "cfe3-cft5-0123abcd"})", 65), array_names);
          }, false, "" },
        { "an array of eight-byte floats", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              f.put ("beat_logits.npy", decoder_test::npy_f8 ({ 0.5, 1.5 }));
              // Two doubles take 16 bytes where three floats took 12, so the manifest has to be
              // renewed; otherwise the size check would refuse the folder before the type is
              // looked at.
              list_with (f, {});
          }, true, "<F> is not a valid analysis result (the array is neither float16 nor float32)." },
        { "an array that is missing and not listed", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              std::filesystem::remove (f.folder / "onset.npy");
              // Leaving onset.npy out of the list gets past the check of listed files, so its
              // absence shows up when the array itself is opened.
              f.put_manifest (Json::object(), { "beat_logits.npy", "downbeat_logits.npy", "onset_low.npy" });
          }, true, "<F> is not a valid analysis result (<F>/onset.npy was not found.)." },
        { "an array that is no .npy file", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              f.put ("downbeat_logits.npy", "not an array");
              list_with (f, {});
          }, true, "<F> is not a valid analysis result." },
        { "an array that is no .npy file and not listed", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              f.put ("downbeat_logits.npy", "not an array");
              f.put_manifest (Json::object(), { "beat_logits.npy", "onset.npy", "onset_low.npy" });
          }, true, "<F> is not a valid analysis result (<F>/downbeat_logits.npy: Not a .npy file.)." },
        { "a manifest nested deeper than the reader takes", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              Json deep = Json::list();
              // Wraps an empty list in seventy more, which makes the JSON well formed but too
              // deep.
              for (int i = 0; i < 70; ++i)
                  deep = Json (Json::List { deep });
              Json members = Json::object();
              members.set ("deep", deep);
              f.put_manifest (members, array_names);
          }, true, "<F> is not a valid analysis result." },
        { "a NaN in the low-band envelope, after three good arrays", [nan] (const AnalysisFolder& f)
          {
              f.put_standard();
              // The NaN is in the last of the four arrays and in its last value, so a check that
              // stops early would miss it.
              f.put ("onset_low.npy", decoder_test::npy_f4 ({ 1.0f, nan }));
              list_with (f, {});
          }, true, not_numbers },
        { "an infinity in half precision", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              // 0xfc00 is minus infinity in half precision: sign bit set, exponent bits all ones,
              // fraction zero.
              f.put ("beat_logits.npy", decoder_test::npy_f2 ({ 0x0000, 0xfc00 }));
              list_with (f, {});
          }, true, not_numbers },
        { "listed lanes of another schema", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              f.put ("lanes.json", R"({"schema": "velmora.lanes", "version": 2, "lanes": {}})");
              list_with (f, { "lanes.json" });
          }, true, lanes_fault ("not a velmora.lanes file of version 1") },
        { "listed lanes of unequal lengths", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              f.put ("lanes.json", R"({"schema": "velmora.lanes", "version": 1, "lanes": {"kick": {"t": [1.0], "strength": []}}})");
              list_with (f, { "lanes.json" });
          }, true, lanes_fault ("lane 'kick' has 1 times and 0 strengths") },
        { "a manifest text that is not UTF-8", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              Json members = Json::object();
              members.set ("model", Json ("full"));
              f.put_manifest (members, array_names);
              // Same size, so the manifest still lists itself rightly: "full" becomes F, E9, tab, l.
              const auto bytes = velmora::read_file (f.folder / "manifest.json");
              std::string text (bytes.begin(), bytes.end());
              // The first "full" is the value of "model", since that member comes before the
              // others. E9 opens a three-byte UTF-8 sequence, which a tab cannot continue. The
              // text goes back through put, because put_manifest would build a clean one.
              text.replace (text.find ("full"), 4, "f\xE9\tl");
              f.put ("manifest.json", text);
          }, true, "The cached analysis in <F> holds text that is not UTF-8. Delete that folder and run the analysis again." },
        { "listed lanes whose bytes are not UTF-8", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              // The raw string is interrupted for "\xE9" because inside it the escape would stay
              // four plain characters instead of becoming one byte.
              f.put ("lanes.json", R"({"schema": "velmora.lanes", "version": 1, "lanes": {"k)" "\xE9" R"(": {"t": [], "strength": []}}})");
              list_with (f, { "lanes.json" });
          }, true, lanes_fault ("lanes.json is not UTF-8 text") },
        { "listed lanes with a lone surrogate escape", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              f.put ("lanes.json", R"({"schema": "velmora.lanes", "version": 1, "lanes": {"k\udc00": {"t": [], "strength": []}}})");
              list_with (f, { "lanes.json" });
          }, true, lanes_fault ("lanes.json holds a text that is not UTF-8") },
        { "listed lanes that are not JSON", [] (const AnalysisFolder& f)
          {
              f.put_standard();
              f.put ("lanes.json", "[1, 2");
              list_with (f, { "lanes.json" });
          }, true, "The cached lanes in <F> cannot be read (" },
    };
    for (const auto& c : cases)
    {
        const AnalysisFolder f;
        c.setup (f);
        const std::string folder = f.folder.string();
        std::string expected = c.message;
        // A message can name the folder more than once, as the one for a missing array does, so
        // the search goes on until no <F> is left.
        for (auto at = expected.find ("<F>"); at != std::string::npos; at = expected.find ("<F>"))
            expected.replace (at, 3, folder);

        // Stays empty when the folder is read, which matches the empty expected message of the
        // accepted case.
        std::string message;
        try
        {
            (void) velmora::read_cached_analysis (f.folder, c.published);
        }
        catch (const velmora::DecodeError& e)
        {
            message = e.what();
            EXPECT_EQ (e.code, "E_IO") << c.name;
        }
        // An expected text that ends in "(" is compared as a beginning only; the parser's own
        // wording, which is not fixed here, follows it.
        if (expected.ends_with ("("))
            EXPECT_TRUE (message.starts_with (expected)) << c.name << ": " << message;
        else
            EXPECT_EQ (message, expected) << c.name;
    }
}

TEST (CachedAnalysis, ReadsOneArrayOfEitherFloatType)
{
    const AnalysisFolder f;
    f.put ("a.npy", decoder_test::npy_f2 ({ 0x3800 })); // 0.5
    f.put ("b.npy", decoder_test::npy_f4 ({ 0.25f }));
    // The size is right for one 32-bit integer, so nothing but the type can be the reason for the
    // refusal.
    f.put ("c.npy", decoder_test::npy_file ("<i4", 1, std::string (4, '\0')));
    // The second argument is the number of values expected; an array whose header gives more is
    // refused, as the last test of this file shows.
    EXPECT_EQ (velmora::read_analysis_array (f.folder / "a.npy", 1), (std::vector<float> { 0.5f }));
    EXPECT_EQ (velmora::read_analysis_array (f.folder / "b.npy", 1), (std::vector<float> { 0.25f }));
    try
    {
        (void) velmora::read_analysis_array (f.folder / "c.npy", 1);
        ADD_FAILURE() << "an integer array was read";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ (std::string (e.what()), "the array is neither float16 nor float32");
    }
}

/** The refusal of read_cached_analysis for the folder, or "read". */
std::string cached_refusal (const AnalysisFolder& f)
{
    // Lets a test compare both outcomes as text. Exceptions other than DecodeError pass through
    // and fail the test.
    try
    {
        (void) velmora::read_cached_analysis (f.folder, true);
    }
    catch (const velmora::DecodeError& e)
    {
        return e.what();
    }
    return "read";
}

TEST (CachedAnalysis, SparseArraysOfBillionsOfValuesAreRefusedFromTheirHeaders)
{
    // Two arrays of 2e9 half-precision values that take 4 KB of the disk: their reading once
    // took 11.7 GB and 52 seconds before it ran out of memory.
    const AnalysisFolder f;
    f.put_standard();
    for (const char* name : { "beat_logits.npy", "downbeat_logits.npy" })
    {
        // Writes a header that promises two billion values, with no data after it.
        f.put (name, decoder_test::npy_file ("<f2", 2'000'000'000, ""));
        // Two billion values of two bytes are the 4'000'000'000 bytes added here, so the file is
        // as long as its header says and cannot be refused as cut short.
        std::filesystem::resize_file (f.folder / name, std::filesystem::file_size (f.folder / name) + 4'000'000'000);
    }
    // Tried without and with counts. 40'000'000 s at 50 frames a second is 2'000'000'000 frames,
    // so the counts agree with the arrays and the refusal has to come from the sheer size.
    for (const bool counted : { false, true })
    {
        Json members = Json::object();
        if (counted)
        {
            members.set ("durationSec", Json (40'000'000.0));
            members.set ("nFrames", Json (std::int64_t (2'000'000'000)));
        }
        // Written again in each round, after the files were lengthened, so the recorded sizes
        // match the disk.
        f.put_manifest (members, array_names);
        EXPECT_FALSE (velmora::read_analysis_manifest (f.folder, true).has_value()) << counted;
        EXPECT_EQ (cached_refusal (f), f.folder.string() + " is not a valid analysis result.") << counted;
    }
}

TEST (CachedAnalysis, AResultWhoseArraysDisagreeWithItsManifestIsNotUsable)
{
    // 20 s at 50 frames a second is 1000 frames and one at each end, at a hop of 64 at 22050 Hz
    // 6891 onset values and one; a song's evidence may have four more of each.
    const auto beats = [] (std::uint64_t n) { return decoder_test::npy_file ("<f2", n, std::string (2 * n, '\0')); };
    // Four bytes a value for the onset arrays, against two for the half-precision beat arrays
    // above. The data is all zeros, so the values themselves give no reason for a refusal.
    const auto onsets = [] (std::uint64_t n) { return decoder_test::npy_file ("<f4", n, std::string (4 * n, '\0')); };
    struct Case
    {
        const char* name;
        std::uint64_t frames;       ///< of each beat array
        std::uint64_t onset_frames; ///< of each onset array
        Json duration;              ///< null: none in the manifest
        Json listed_frames;         ///< null: none in the manifest
        bool usable;
    };
    // An hour is 3600 * 50 = 180'000 frames and one more. In the fifth case arrays and counts
    // agree with each other, and only the duration of 20 s speaks against them. 50'000 s is above
    // the 43'200 s of twelve hours. 2'160'005 is 43'200 * 50 plus five, one frame beyond the four
    // to spare.
    const Case cases[] = {
        { "all agree", 1001, 6892, Json (20.0), Json (1001), true },
        { "four frames to spare", 1004, 6892, Json (20.0), Json (1004), true },
        { "no counts, within the longest song", 1001, 6892, Json(), Json(), true },
        { "arrays of an hour beside 1001 frames", 180'001, 6892, Json (20.0), Json (1001), false },
        { "arrays and counts of an hour for 20 s", 180'001, 6892, Json (20.0), Json (180'001), false },
        { "a song longer than twelve hours", 1001, 6892, Json (50'000.0), Json (1001), false },
        { "a frame count that is text", 1001, 6892, Json (20.0), Json ("1001"), false },
        { "no counts, longer than the longest song", 2'160'005, 6892, Json(), Json(), false },
    };
    for (const auto& c : cases)
    {
        const AnalysisFolder f;
        f.put ("beat_logits.npy", beats (c.frames));
        f.put ("downbeat_logits.npy", beats (c.frames));
        f.put ("onset.npy", onsets (c.onset_frames));
        f.put ("onset_low.npy", onsets (c.onset_frames));
        Json members = Json::object();
        // A null duration means that the member is left out, not written as null.
        if (c.duration.kind() != Json::Kind::null)
            members.set ("durationSec", c.duration);
        if (c.listed_frames.kind() != Json::Kind::null)
        {
            members.set ("nFrames", c.listed_frames);
            // Taken from the arrays themselves, so the onset count is right in each case of the
            // table and cannot cause the refusal; the block after the loop covers a wrong one.
            members.set ("onsetFrames", Json (static_cast<std::int64_t> (c.onset_frames)));
        }
        f.put_manifest (members, array_names);
        // read_analysis_manifest reports an unusable folder by an empty result where
        // read_cached_analysis throws. Both are asked, so that they cannot come to differ about
        // the same folder.
        EXPECT_EQ (velmora::read_analysis_manifest (f.folder, true).has_value(), c.usable) << c.name;
        const auto refusal = cached_refusal (f);
        EXPECT_EQ (refusal, c.usable ? "read" : f.folder.string() + " is not a valid analysis result.") << c.name;
    }

    // The onset arrays are held to their own count.
    const AnalysisFolder f;
    f.put ("beat_logits.npy", beats (1001));
    f.put ("downbeat_logits.npy", beats (1001));
    f.put ("onset.npy", onsets (6892));
    // The one fault in this folder: 6000 values against an onsetFrames of 6892. onset.npy and both
    // beat arrays match their counts, so one short array is enough to refuse the folder.
    f.put ("onset_low.npy", onsets (6000));
    Json members = Json::object();
    members.set ("durationSec", Json (20.0));
    members.set ("nFrames", Json (1001));
    members.set ("onsetFrames", Json (6892));
    f.put_manifest (members, array_names);
    EXPECT_FALSE (velmora::read_analysis_manifest (f.folder, true).has_value());
}

TEST (CachedAnalysis, AnArrayIsReadNoFurtherThanItsHeaderSays)
{
    const AnalysisFolder f;
    // The header says two values; the 1000 bytes after them must neither be read as more values
    // nor make the file invalid.
    f.put ("a.npy", decoder_test::npy_f4 ({ 0.25f, 0.5f }) + std::string (1000, 'x'));
    EXPECT_EQ (velmora::read_analysis_array (f.folder / "a.npy", 2), (std::vector<float> { 0.25f, 0.5f }));
    try
    {
        (void) velmora::read_analysis_array (f.folder / "a.npy", 1);
        ADD_FAILURE() << "an array of more values than expected was read";
    }
    catch (const std::runtime_error& e)
    {
        // The bound is tested against the header's count of 2, and the message names the file and
        // both numbers.
        EXPECT_EQ (std::string (e.what()), f.folder.string() + "/a.npy: The .npy file holds 2 elements, more than the 1 expected.");
    }
}

} // namespace
