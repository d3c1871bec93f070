// The song part of the saved state: the container written for a map reads back as that map,
// the encoder's records are reused while the map shares its evidence and lanes, and every
// damage is refused with its sentence.

#include "app/state/SongContainer.h"
#include "tests/app/state/little_endian.h"
#include "tests/app/state/state_map.h"

#include "core/codec/gzip.h"
#include "core/document/beat_map_file.h"
#include "core/document/migration.h"
#include "core/json/read_budget.h"
#include "core/document/schema_error.h"
#include "tests/support/dense_map.h"
#include "tests/support/hostile_state.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sys/mman.h>

namespace
{

using vm_app::readSongContainer;
using vm_app::readSongContainerPath;
using vm_app::StateEncoder;
using vm_app::writeSongContainer;
using Bytes = std::vector<std::uint8_t>;
using velmora::test::put_word;

Bytes record (const std::string& text)
{
    Bytes out;
    put_word (out, text.size(), 8);
    out.insert (out.end(), text.begin(), text.end());
    return out;
}

Bytes zipped (const std::string& text)
{
    const auto bytes = velmora::encode_binary ({ reinterpret_cast<const std::uint8_t*> (text.data()), text.size() });
    return { bytes.begin(), bytes.end() };
}

/** A container by hand: magic, version, count, then the given records' bytes. */
Bytes container (std::uint32_t version, std::uint32_t count, const std::vector<Bytes>& records)
{
    Bytes out { 'V', 'L', 'M', 'R' };
    put_word (out, version, 4);
    put_word (out, count, 4);
    for (const auto& r : records)
    {
        put_word (out, r.size(), 8);
        out.insert (out.end(), r.begin(), r.end());
    }
    return out;
}

std::string refusal (const Bytes& bytes)
{
    try
    {
        (void) readSongContainer (bytes);
    }
    catch (const velmora::SchemaError& error)
    {
        return error.what();
    }
    return "read";
}

TEST (SongContainer, AMapReadsBackAsTheSameDocumentWithItsPathRecord)
{
    const auto map = velmora::test::state_map();
    StateEncoder encoder;
    const auto bytes = writeSongContainer (map, "/elsewhere/song.wav", encoder);
    ASSERT_GE (bytes.size(), 12u);
    EXPECT_EQ (std::string (bytes.begin(), bytes.begin() + 4), "VLMR");
    EXPECT_EQ (bytes[8], 4);
    EXPECT_EQ (readSongContainer (bytes).to_json(), map.to_json());
    EXPECT_EQ (readSongContainerPath (bytes), "/elsewhere/song.wav");
}

TEST (SongContainer, ThePathRecordIsLeftOutWhenItAddsNothingOrIsTooLong)
{
    const auto map = velmora::test::state_map();
    const struct
    {
        const char* name;
        std::string path;
    } cases[] = {
        { "empty", "" },
        { "the map's own source path", map.source.path },
        { "longer than 32768 bytes", "/" + std::string (32768, 'a') },
    };
    for (const auto& c : cases)
    {
        StateEncoder encoder;
        const auto bytes = writeSongContainer (map, c.path, encoder);
        EXPECT_EQ (bytes[8], 3) << c.name;
        EXPECT_EQ (readSongContainerPath (bytes), "") << c.name;
    }
}

TEST (SongContainer, AMarkerEditReencodesOnlyTheMapRecord)
{
    const auto map = velmora::test::state_map();
    StateEncoder encoder;
    (void) writeSongContainer (map, "", encoder);
    ASSERT_TRUE (encoder.valid);
    // Stand-ins for the records show whether the next write reuses them.
    encoder.evidenceRecord = std::make_shared<const Bytes> (Bytes { 'E' });
    encoder.lanesRecord = std::make_shared<const Bytes> (Bytes { 'L' });

    auto edited = map;
    edited.cues.push_back (velmora::test::cue (1, 2.0, "Chorus"));
    const auto reused = writeSongContainer (edited, "", encoder);
    EXPECT_NE (std::search (reused.begin(), reused.end(), encoder.evidenceRecord->begin(), encoder.evidenceRecord->end()), reused.end());
    EXPECT_EQ (*encoder.evidenceRecord, Bytes { 'E' });
    EXPECT_EQ (*encoder.lanesRecord, Bytes { 'L' });

    auto reanalysed = edited;
    reanalysed.evidence = std::make_shared<const velmora::Evidence> (*map.evidence);
    const auto fresh = writeSongContainer (reanalysed, "", encoder);
    EXPECT_NE (*encoder.evidenceRecord, Bytes { 'E' });
    EXPECT_NE (*encoder.lanesRecord, Bytes { 'L' });
    EXPECT_EQ (readSongContainer (fresh).to_json(), reanalysed.to_json());
}

TEST (SongContainer, DamageIsRefusedWithItsSentence)
{
    const auto good = [] {
        StateEncoder encoder;
        return writeSongContainer (velmora::test::state_map(), "", encoder);
    }();
    const std::string cut = "The saved state of the plugin is cut short.";
    const struct
    {
        const char* name;
        Bytes bytes;
        std::string expected;
    } cases[] = {
        { "three bytes", Bytes { 'V', 'L', 'M' }, "These bytes are not a saved state of Velmora." },
        { "another magic", Bytes { 'R', 'I', 'F', 'F', 1, 0, 0, 0, 3, 0, 0, 0 }, "These bytes are not a saved state of Velmora." },
        { "a newer version", container (2, 3, {}),
          "The saved state is of format version 2, which this Velmora does not read (it reads version 1)." },
        { "five records", container (1, 5, {}), "The saved state of the plugin is damaged (its parts)." },
        { "no version", Bytes { 'V', 'L', 'M', 'R', 1, 0 }, cut },
        { "a record running past the end", Bytes (good.begin(), good.end() - 1), cut },
        { "a map record that is no gzip", container (1, 3, { Bytes { 1, 2, 3 }, {}, {} }), "The saved state of the plugin is damaged (the map)." },
        { "evidence that is not UTF-8", container (1, 3, { zipped ("{}"), Bytes { 0xff }, zipped ("{}") }),
          "The saved state of the plugin is damaged (the evidence)." },
        { "lanes that are no gzip", container (1, 3, { zipped ("{}"), Bytes { '{', '}' }, Bytes { '{', '}' } }),
          "The saved state of the plugin is damaged (the lanes)." },
        { "a map that is a list", container (1, 3, { zipped ("[]"), Bytes { '{', '}' }, zipped ("{}") }),
          "The saved state of the plugin is damaged (the map)." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refusal (c.bytes), c.expected) << c.name;
}

TEST (SongContainer, ARecordThatUnpacksPastTheBoundIsRefusedWithoutReadingIt)
{
    // Blanks that a JSON reader would pass over, then an object: one byte past the bound.
    std::string text (vm_app::stateRecordLimit - 1, ' ');
    text += "{}";
    const auto bomb = zipped (text);
    ASSERT_LT (bomb.size(), vm_app::stateRecordLimit / 100);
    const struct
    {
        const char* name;
        Bytes bytes;
        std::string expected;
    } cases[] = {
        { "the map", container (1, 3, { bomb, Bytes { '{', '}' }, zipped ("{}") }),
          "The saved state of the plugin is damaged (the map would unpack to more than " + std::to_string (vm_app::stateRecordLimit >> 20)
              + " MiB, far more than any real map needs)." },
        { "the lanes", container (1, 3, { zipped ("{}"), Bytes { '{', '}' }, bomb }),
          "The saved state of the plugin is damaged (the lanes would unpack to more than " + std::to_string (vm_app::stateRecordLimit >> 20)
              + " MiB, far more than any real map needs)." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refusal (c.bytes), c.expected) << c.name;

    // Exactly the bound is still read.
    text.erase (0, 1);
    EXPECT_EQ (refusal (container (1, 3, { zipped ("{}"), Bytes { '{', '}' }, zipped (text) })).find ("unpack"), std::string::npos);
}

TEST (SongContainer, AReaderRefusalOfTheDocumentPassesThroughUnchanged)
{
    const auto bytes = container (1, 3, { zipped (R"({"schema": "other"})"), Bytes { '{', '}' }, zipped ("{}") });
    EXPECT_EQ (refusal (bytes).rfind ("file.schema: ", 0), 0u) << refusal (bytes);
}

TEST (SongContainer, ARecordLongerThanTwoGibibytesIsCutShortEvenWhenTheBytesFollow)
{
    // The bytes are reserved, not touched: only the header pages are ever written.
    const std::size_t length = (std::size_t (1) << 31) + 1;
    const std::size_t size = 20 + length;
    void* memory = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE (memory, MAP_FAILED);
    auto* bytes = static_cast<std::uint8_t*> (memory);
    Bytes header = container (1, 3, {});
    put_word (header, length, 8);
    std::memcpy (bytes, header.data(), header.size());
    try
    {
        (void) readSongContainer ({ bytes, size });
        ADD_FAILURE() << "read";
    }
    catch (const velmora::SchemaError& error)
    {
        EXPECT_STREQ (error.what(), "The saved state of the plugin is cut short.");
    }
    munmap (memory, size);
}

TEST (SongContainer, ThePathRecordIsReadOnlyWhenItIsAPlace)
{
    const auto first = [] {
        StateEncoder encoder;
        return writeSongContainer (velmora::test::state_map(), "", encoder);
    }();
    const auto withPath = [&] (const std::string& path) {
        auto bytes = first;
        bytes[8] = 4;
        const auto r = record (path);
        bytes.insert (bytes.end(), r.begin(), r.end());
        return bytes;
    };
    EXPECT_EQ (readSongContainerPath (withPath ("")), "");
    EXPECT_EQ (readSongContainerPath (withPath ("/a/b.wav")), "/a/b.wav");
    const std::string damaged = "The saved state of the plugin is damaged (the place of the audio).";
    for (const std::string& path : { std::string ("/a\0b", 4), std::string ("\xff"), "/" + std::string (32768, 'a') })
    {
        try
        {
            (void) readSongContainerPath (withPath (path));
            ADD_FAILURE() << "read " << path.size() << " bytes";
        }
        catch (const velmora::SchemaError& error)
        {
            EXPECT_EQ (error.what(), damaged);
        }
    }
}

/** The container of a state's three texts, packed as the writer packs them. */
Bytes container_of (const velmora::test::StateTexts& texts)
{
    return container (1, 3, { zipped (texts.map), Bytes (texts.evidence.begin(), texts.evidence.end()), zipped (texts.lanes) });
}

/** The text of the map that a file saved from map reads back as, or the refusal. */
std::string saved_and_read (const velmora::BeatMap& map)
{
    const velmora::test::TempFolder folder;
    const auto path = folder.path() / "map.velmora";
    try
    {
        velmora::save_beat_map (map, path, false);
        return velmora::beat_map_to_text (velmora::read_beat_map_file (path));
    }
    catch (const velmora::SchemaError& error)
    {
        return error.what();
    }
}

TEST (SongContainer, TheStateOfADenseMapOfAnyLengthUpToTheLongestSongReadsBackAndSavesAsAFileThatDoes)
{
    // A plug-in state of a song past five and a half hours was refused when the project opened
    // again, though every rule admits twelve.
    for (const double hours : { 5.5, 12.0 })
    {
        const auto map = hours < 12.0 ? velmora::test::dense_map (hours * 3600.0) : velmora::test::dense_longest_map();
        const auto text = velmora::beat_map_to_text (map);
        StateEncoder encoder;
        const auto bytes = writeSongContainer (map, "", encoder);
        ASSERT_EQ (refusal (bytes), "read") << hours << " hours";
        const auto restored = readSongContainer (bytes);
        EXPECT_TRUE (velmora::beat_map_to_text (restored) == text) << hours << " hours";
        const auto back = saved_and_read (restored);
        EXPECT_TRUE (back == text) << hours << " hours: " << (back.size() < 1000 ? back : "another map");
    }
}

/** What reading a state's three texts charges a budget at its peak, as readSongContainer does. */
std::uint64_t state_charge (const velmora::test::StateTexts& texts)
{
    velmora::ReadBudget budget (std::uint64_t (1) << 40);
    const velmora::ReadBudget::Use use (budget);
    auto document = velmora::Json::parse (texts.map, velmora::beat_map_nesting_limit, budget);
    auto evidence = velmora::Json::parse (texts.evidence, velmora::beat_map_nesting_limit, budget);
    auto lanes = velmora::Json::parse (texts.lanes, velmora::beat_map_nesting_limit, budget);
    document.set ("evidence", std::move (evidence));
    document.set ("lanes", std::move (lanes));
    (void) velmora::beat_map_from_json (velmora::migrate_beat_map_json (std::move (document)));
    return budget.peak();
}

TEST (SongContainer, AStateItTakesIsSavedAsAFileThatReadsBackWhateverTheOrderOfItsParts)
{
    // The state reads the map's kept members first and the lanes last, the file the other way
    // round: the budget once charged a long list's growth on top of whatever was read before
    // it, so a state it took, filled to just within the budget, gave a file that no program
    // would open. A list of 2^19 + 1 zeros grows last at its end; lists of 1024 zeros fill the
    // rest of the budget beside a dense map.
    const auto map = velmora::test::dense_three_hour_map();
    auto texts = velmora::test::state_texts (map);
    texts.map = velmora::test::with_member (texts.map, "zy", velmora::test::zeros_text ((std::size_t (1) << 19) + 1));
    const auto bare = state_charge (texts);
    ASSERT_LT (bare, velmora::beat_map_read_budget);
    const std::string thousand = velmora::test::zeros_text (1024);
    const auto each = velmora::heap_bytes (1024 * sizeof (velmora::Json)) + 2 * sizeof (velmora::Json);
    const auto lists = static_cast<std::size_t> ((velmora::beat_map_read_budget - bare - (std::uint64_t (1) << 20)) / each);
    std::string filler = "[";
    for (std::size_t i = 0; i < lists; ++i)
        filler += (i == 0 ? "" : ",") + thousand;
    filler += "]";
    texts.map = velmora::test::with_member (texts.map, "zx", filler);
    const auto charged = state_charge (texts);
    ASSERT_LE (charged, velmora::beat_map_read_budget);
    EXPECT_GT (charged, velmora::beat_map_read_budget - (std::uint64_t (4) << 20)) << "the state is filled to near the budget";

    const auto bytes = container_of (texts);
    ASSERT_EQ (refusal (bytes), "read");
    const auto restored = readSongContainer (bytes);
    const auto back = saved_and_read (restored);
    EXPECT_TRUE (back == velmora::beat_map_to_text (restored)) << (back.size() < 1000 ? back : "another map");
}

/** The unpacked text of a container's map record. */
std::string mapRecordText (const Bytes& bytes)
{
    std::uint64_t length = 0;
    for (int i = 0; i < 8; ++i)
        length |= std::uint64_t (bytes.at (12 + static_cast<std::size_t> (i))) << (8 * i);
    const auto text = velmora::gzip_decompress ({ bytes.data() + 20, static_cast<std::size_t> (length) });
    return { text.begin(), text.end() };
}

velmora::KeptMembers keptOf (const std::string& text)
{
    return velmora::Json::parse (text, velmora::beat_map_nesting_limit).as_object();
}

/** Where a map's records may keep members, each a place to put some in. */
const struct KeptPlace
{
    const char* name;
    void (*put) (velmora::BeatMap&, velmora::KeptMembers);
} keptPlaces[] = {
    { "the map", [] (velmora::BeatMap& m, velmora::KeptMembers k) { m.extras = std::move (k); } },
    { "doc", [] (velmora::BeatMap& m, velmora::KeptMembers k) { m.doc.extras = std::move (k); } },
    { "source", [] (velmora::BeatMap& m, velmora::KeptMembers k) { m.source.extras = std::move (k); } },
    { "nextIds", [] (velmora::BeatMap& m, velmora::KeptMembers k) { m.nextIds.extras = std::move (k); } },
    { "a beat", [] (velmora::BeatMap& m, velmora::KeptMembers k)
      {
          auto beats = *m.beats;
          beats.at (3).extras = std::move (k);
          m.beats = std::make_shared<const std::vector<velmora::Beat>> (std::move (beats));
      } },
    { "a bar", [] (velmora::BeatMap& m, velmora::KeptMembers k)
      {
          auto bars = *m.bars;
          bars.at (1).extras = std::move (k);
          m.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
      } },
    { "the tempo", [] (velmora::BeatMap& m, velmora::KeptMembers k)
      {
          auto tempo = *m.tempo;
          tempo.extras = std::move (k);
          m.tempo = std::make_shared<const velmora::Tempo> (std::move (tempo));
      } },
    { "a marker", [] (velmora::BeatMap& m, velmora::KeptMembers k)
      {
          m.cues.push_back (velmora::test::cue (m.nextIds.cues++, 1.0, "Intro"));
          m.cues.back().extras = std::move (k);
      } },
};

TEST (SongContainer, KeptMembersOfEveryRecordAreWrittenBackAsTheMapWritesThem)
{
    // Short kept texts go into the map's own text, long ones stand apart: either way the record
    // unpacks to the text the map itself writes, before an edit and after it.
    const std::string shortKept = R"({"zz": [1, 2.5, "three"], "beatCount": 7})";
    const std::string longKept = velmora::test::unique_names_text (2000, 16);
    auto map = velmora::test::state_map();
    for (const auto& place : keptPlaces)
        place.put (map, keptOf (shortKept));
    map.nextIds.extras = keptOf (longKept);
    // A kept member of a name the record writes itself gives way to the record's.
    map.doc.extras = keptOf (R"({"z": )" + longKept + R"(, "docId": "not this one", "y": null})");
    auto beats = *map.beats;
    for (auto& beat : beats)
        beat.extras = keptOf (R"({"zz": {"deep": [[]]}})");
    map.beats = std::make_shared<const std::vector<velmora::Beat>> (std::move (beats));

    StateEncoder encoder;
    const auto first = writeSongContainer (map, "", encoder);
    EXPECT_EQ (mapRecordText (first), velmora::test::state_texts (map).map);
    auto edited = map;
    edited.cues.push_back (velmora::test::cue (edited.nextIds.cues++, 2.0, "Chorus"));
    const auto after = writeSongContainer (edited, "", encoder);
    EXPECT_EQ (mapRecordText (after), velmora::test::state_texts (edited).map);
    EXPECT_EQ (readSongContainer (after).to_json(), edited.to_json());
}

/** The median thread CPU time, in seconds, of a state written after each of five edits of map,
    the first state having been written before them. */
double fetchSeconds (const velmora::BeatMap& map)
{
    StateEncoder encoder;
    (void) writeSongContainer (map, "", encoder);
    std::vector<double> seconds;
    auto edited = map;
    for (int i = 0; i < 5; ++i)
    {
        edited.cues.push_back (velmora::test::cue (edited.nextIds.cues++, 1.0 + i, "Edit"));
        timespec start {};
        timespec end {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &start);
        (void) writeSongContainer (edited, "", encoder);
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &end);
        seconds.push_back (static_cast<double> (end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double> (end.tv_nsec - start.tv_nsec));
    }
    std::sort (seconds.begin(), seconds.end());
    return seconds[2];
}

TEST (SongContainer, AStateAfterAnEditCostsNoMoreForTheKeptMembersOfAnyRecord)
{
    // Sixteen times the kept names must not cost a state after an edit anything like sixteen
    // times as much, wherever they sit: they were written once, with the first state. (Copied
    // and written at each state, they made it grow with them.)
    const auto plain = velmora::test::state_map();
    const auto plainSeconds = fetchSeconds (plain);
    for (const auto& place : keptPlaces)
    {
        auto few = plain;
        place.put (few, keptOf (velmora::test::unique_names_text (8'000, 16)));
        auto many = plain;
        place.put (many, keptOf (velmora::test::unique_names_text (128'000, 16)));
        const auto fewSeconds = std::max (fetchSeconds (few), plainSeconds);
        EXPECT_LT (fetchSeconds (many) / fewSeconds, 4.0) << place.name;
    }
}

} // namespace
