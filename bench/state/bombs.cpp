// Hostile saved states handed to setStateInformation: a chunk of about 256 KB whose map or lanes
// record is a gzip bomb must be refused in under 100 ms and under 100 MB. Beside the aims it
// prints what the densest text inside the record bound still costs, and what a dense
// three-hour song's map needs of the bounds and costs to read.
//
// Then chunks of up to 1.5 MB that read as valid maps but carry members no map needs (lists of
// zeros, nested lists, many keys, long numbers, evidence fields; alone and together; in the map
// and the lanes records): each must be read, accepted or refused, in under 1 s and under 200 MB
// above what its map alone costs, and so must the same map as a .velmora file through
// velmora-check; an edit of an accepted one must cost no more than the same edit of its map alone.

#include "app/processor/Processor.h"
#include "app/state/SongContainer.h"
#include "bench/support/run_program.h"
#include "bench/support/timing.h"
#include "core/codec/gzip.h"
#include "core/document/beat_map_file.h"
#include "core/editing/command.h"
#include "core/editing/command_options.h"
#include "core/files/files.h"
#include "core/json/read_budget.h"
#include "core/song/loaded_song.h"
#include "tests/core/codec/gzip_test_support.h"
#include "tests/support/dense_map.h"
#include "tests/support/hostile_state.h"
#include "tests/support/message_pump.h"
#include "tests/support/processor_maker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

using velmora::bench::reset_peak;
using velmora::bench::status_kib;

using Bytes = std::vector<std::uint8_t>;

void appendWord (Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
}

Bytes chunkOf (const std::vector<Bytes>& records)
{
    Bytes out { 'V', 'L', 'M', 'R' };
    appendWord (out, 1, 4);
    appendWord (out, records.size(), 4);
    for (const auto& record : records)
    {
        appendWord (out, record.size(), 8);
        out.insert (out.end(), record.begin(), record.end());
    }
    return out;
}

/** A gzip member of about streamBytes that unpacks to blanks, which a JSON reader passes over. */
Bytes blankBomb (std::size_t streamBytes)
{
    const Bytes mebibyte (std::size_t (1) << 20, ' ');
    const auto oneMiB = codec_test::gzip_member (codec_test::plain_header, codec_test::deflate_repeated (mebibyte, 1, 9)).size();
    return codec_test::gzip_member (codec_test::plain_header, codec_test::deflate_repeated (mebibyte, (streamBytes + oneMiB - 1) / oneMiB, 9));
}

/** A gzip member of the densest JSON text that stays just inside the bound: a list of zeros in
    an object, each value two bytes of text. */
Bytes densestWithinTheBound()
{
    Bytes piece;
    for (int i = 0; i < 1 << 19; ++i)
        piece.insert (piece.end(), { '0', ',' });
    const auto repeats = vm_app::stateRecordLimit / piece.size() - 1;
    auto list = codec_test::deflate_repeated (piece, repeats, 9);
    Bytes text { '{', '"', 'a', '"', ':', '[' };
    const Bytes end { '0', ']', '}' };
    auto head = codec_test::deflate_repeated (text, 1, 9);
    // Three members joined: the reader gives back their joined bytes.
    auto out = codec_test::gzip_member (codec_test::plain_header, head);
    const auto body = codec_test::gzip_member (codec_test::plain_header, list);
    const auto tail = codec_test::gzip_member (codec_test::plain_header, codec_test::deflate_repeated (end, 1, 9));
    out.insert (out.end(), body.begin(), body.end());
    out.insert (out.end(), tail.begin(), tail.end());
    return out;
}

Bytes bytesOf (const std::string& text)
{
    return Bytes (text.begin(), text.end());
}

struct Figures
{
    double ms = 0.0;
    double peakMiB = 0.0;
    double returnedMs = 0.0; ///< when setStateInformation gave the host's thread back
};

/** The state handed over, until the job that reads it has installed or refused it. */
Figures give (const Bytes& chunk)
{
    auto processor = velmora::test::make_plugin();
    reset_peak();
    const auto before = status_kib ("VmRSS:");
    const auto start = velmora::bench::Clock::now();
    processor->setStateInformation (chunk.data(), static_cast<int> (chunk.size()));
    Figures figures;
    figures.returnedMs = velmora::bench::ms_since (start);
    velmora::test::pump_until ([&] { return processor->currentSong().first != nullptr || ! processor->openError().empty(); });
    figures.ms = velmora::bench::ms_since (start);
    figures.peakMiB = static_cast<double> (status_kib ("VmHWM:") - before) / 1024.0;
    return figures;
}

double peakAddedMiB (long before)
{
    return static_cast<double> (status_kib ("VmHWM:") - before) / 1024.0;
}

/** What one hostile chunk costs: reading it into a fresh plug-in, and for one that is accepted,
    an edit afterwards and the state the host then asks for (of five of each, the median time and
    the largest peak). */
struct StateCost
{
    bool accepted = false;
    std::string refusal;
    Figures set;
    Figures first; ///< the state asked for before the edit
    Figures edit;
    Figures get;
};

StateCost readAndEdit (const Bytes& chunk)
{
    StateCost cost;
    auto processor = velmora::test::make_plugin();
    reset_peak();
    auto before = status_kib ("VmRSS:");
    auto start = velmora::bench::Clock::now();
    processor->setStateInformation (chunk.data(), static_cast<int> (chunk.size()));
    cost.set.returnedMs = velmora::bench::ms_since (start);
    velmora::test::pump_until ([&] { return processor->currentSong().first != nullptr || ! processor->openError().empty(); });
    cost.set.ms = velmora::bench::ms_since (start);
    cost.set.peakMiB = peakAddedMiB (before);

    cost.accepted = processor->currentSong().first != nullptr;
    cost.refusal = processor->openError();
    if (! cost.accepted)
        return cost;

    // The state the host asks for once the song is in (the records are encoded afresh), then
    // the edit as the editor makes it, then the state the host asks for after it.
    {
        reset_peak();
        before = status_kib ("VmRSS:");
        start = velmora::bench::Clock::now();
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        cost.first.ms = velmora::bench::ms_since (start);
        cost.first.peakMiB = peakAddedMiB (before);
    }

    // Edits and the states after them, five times: the medians, since one state of a large chunk
    // costs a millisecond or so, which a busy machine can double.
    std::vector<Figures> edits;
    std::vector<Figures> gets;
    for (int round = 0; round < 5; ++round)
    {
        reset_peak();
        before = status_kib ("VmRSS:");
        start = velmora::bench::Clock::now();
        (void) processor->run (velmora::AddMarker { 3.0 + round, "Edit", std::nullopt, "", 0 }, velmora::AddedAt::editor, false);
        edits.push_back ({ velmora::bench::ms_since (start), peakAddedMiB (before) });

        reset_peak();
        before = status_kib ("VmRSS:");
        start = velmora::bench::Clock::now();
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        gets.push_back ({ velmora::bench::ms_since (start), peakAddedMiB (before) });
    }
    const auto median = [] (std::vector<Figures> figures)
    {
        std::sort (figures.begin(), figures.end(), [] (const Figures& a, const Figures& b) { return a.ms < b.ms; });
        const auto peak = std::max_element (figures.begin(), figures.end(), [] (const Figures& a, const Figures& b)
                                            { return a.peakMiB < b.peakMiB; })->peakMiB;
        return Figures { figures[figures.size() / 2].ms, peak };
    };
    cost.edit = median (edits);
    cost.get = median (gets);
    return cost;
}

/** velmora-check run on a map file: its time, its peak resident size and its exit status. */
struct CheckCost
{
    double ms = 0.0;
    double peakMiB = 0.0;
    int exitCode = -1;
};

/** velmora-check run on a map file as its own program, its peak resident size its own. */
CheckCost checkFile (const std::filesystem::path& path)
{
    // VELMORA_CHECK lets a run measure a velmora-check kept from another build.
    const char* other = std::getenv ("VELMORA_CHECK");
    const std::string program = other != nullptr ? other : VELMORA_CHECK_PROGRAM;
    const auto run = velmora::bench::run_program ({ program, path.string() }, "", "/dev/null", true);
    return { run.wall_seconds * 1000.0, run.peak_bytes / 1048576.0, run.status };
}

/** The map file of a state's texts: the map record with its evidence and lanes put back. */
std::string fileText (const velmora::test::StateTexts& texts)
{
    auto text = texts.map;
    for (const auto& [key, value] : { std::pair { std::string ("\"evidence\": null"), texts.evidence },
                                      std::pair { std::string ("\"lanes\": null"), texts.lanes } })
    {
        const auto at = text.find (key);
        if (at != std::string::npos)
            text.replace (at, key.size(), key.substr (0, key.size() - 4) + value);
    }
    return text;
}

struct Hostile
{
    std::string name;
    velmora::test::StateTexts texts;
};

/** The shapes, each as large as a chunk of at most 1.5 MB lets it be, or just within the bound on
    values where that comes first. */
std::vector<Hostile> hostileShapes (const velmora::test::StateTexts& base, std::uint64_t room)
{
    using namespace velmora::test;
    const auto inMap = [&] (const std::string& member) { auto t = base; t.map = with_member (t.map, "zz", member); return t; };
    const auto inLanes = [&] (const std::string& member) { auto t = base; t.lanes = with_member (t.lanes, "zz", member); return t; };
    const auto inBoth = [&] (const std::string& member) { auto t = inMap (member); t.lanes = with_member (t.lanes, "zz", member); return t; };
    const auto evidence = [&] (const std::vector<std::pair<const char*, velmora::Json>>& members)
    {
        auto t = base;
        auto e = velmora::Json::parse (t.evidence, velmora::beat_map_nesting_limit);
        for (const auto& [key, value] : members)
            e.set (key, value);
        t.evidence = e.dump();
        return t;
    };
    const std::size_t big = std::size_t (12'600'000);
    const auto field = zero_bytes_field (std::size_t (256) << 20);
    const auto frames = static_cast<std::int64_t> (std::size_t (1) << 28);
    auto onset = *velmora::Json::parse (base.evidence, velmora::beat_map_nesting_limit).find ("onset");
    onset.set ("n", velmora::Json (frames));
    onset.find ("full")->set ("data", velmora::Json (field));
    onset.find ("low")->set ("data", velmora::Json (field));

    std::vector<Hostile> shapes;
    shapes.push_back ({ "zeros in the map, 12.6 M", inMap (zeros_text (big)) });
    shapes.push_back ({ "zeros in the lanes, 12.6 M", inLanes (zeros_text (big)) });
    shapes.push_back ({ "zeros in the map, up to the bound", inMap (zeros_text (room)) });
    shapes.push_back ({ "zeros in the lanes, up to the bound", inLanes (zeros_text (room)) });
    shapes.push_back ({ "zeros in both, half the bound each", inBoth (zeros_text (room / 2)) });
    shapes.push_back ({ "nested lists in the map, 12.6 M", inMap (nested_text (big / 11, 10)) });
    shapes.push_back ({ "nested lists in the lanes, up to the bound", inLanes (nested_text (room / 11, 10)) });
    shapes.push_back ({ "many keys in the map, 600 k", inMap (keys_text (600'000)) });
    shapes.push_back ({ "many keys in the lanes, 600 k", inLanes (keys_text (600'000)) });
    shapes.push_back ({ "long whole numbers in both, 5 k of 4300 digits", inBoth (long_numbers_text (5'000, 4300)) });
    shapes.push_back ({ "a fraction of 20 M digits in the map", inMap ("0." + std::string (20'000'000, '1')) });
    shapes.push_back ({ "evidence: a beat field of 256 MiB", evidence ({ { "beat", velmora::Json (field) } }) });
    shapes.push_back ({ "evidence: 2^28 frames, four fields of 256 MiB",
                        evidence ({ { "nFrames", velmora::Json (frames) }, { "beat", velmora::Json (field) },
                                    { "downbeat", velmora::Json (field) }, { "onset", onset } }) });
    // Evidence whose frame counts a declared song length or rate makes room for.
    const auto withSource = [&] (velmora::test::StateTexts t, double seconds)
    {
        auto m = velmora::Json::parse (t.map, velmora::beat_map_nesting_limit);
        m.find ("source")->set ("durationSec", velmora::Json (seconds));
        t.map = m.dump();
        return t;
    };
    auto rateOnset = onset;
    rateOnset.set ("sampleRate", velmora::Json (std::int64_t (2'000'000'000)));
    rateOnset.set ("hop", velmora::Json (std::int64_t (1)));
    shapes.push_back ({ "evidence: 2^28 frames at 2e7 frames a second and 2e9 Hz",
                        evidence ({ { "fps", velmora::Json (2.0e7) }, { "nFrames", velmora::Json (frames) },
                                    { "beat", velmora::Json (field) }, { "downbeat", velmora::Json (field) },
                                    { "onset", rateOnset } }) });
    shapes.push_back ({ "evidence: 2^28 frames for a song of 6e6 s",
                        withSource (evidence ({ { "nFrames", velmora::Json (frames) }, { "beat", velmora::Json (field) },
                                                { "downbeat", velmora::Json (field) }, { "onset", onset } }),
                                    6.0e6) });
    velmora::Json::Object novelty;
    novelty.emplace_back ("t", velmora::Json (velmora::Json::List { velmora::Json (0.0) }));
    novelty.emplace_back ("v", velmora::Json (field));
    shapes.push_back ({ "evidence: a novelty curve of 256 MiB for one time",
                        evidence ({ { "novelty", velmora::Json (std::move (novelty)) } }) });

    // Names cost memory as values do: the same 1,024 names of 16 characters in every object, or
    // names all distinct, in one object or at the top of a record.
    const auto names = repeated_names_text (976, 1024, 16);
    shapes.push_back ({ "names: 976 objects of the same 1,024 names in the map", inMap (names) });
    shapes.push_back ({ "names: 976 objects of the same 1,024 names in the lanes", inLanes (names) });
    shapes.push_back ({ "names: 2 x 976 objects of the same 1,024 names, in the map and the lanes", inBoth (names) });
    auto namesInEvidence = base;
    namesInEvidence.evidence = with_member (base.evidence, "zz", repeated_names_text (56, 1024, 16));
    shapes.push_back ({ "names: 56 objects of the same 1,024 names in the evidence", namesInEvidence });
    shapes.push_back ({ "names: one object of 560 k distinct names in the map", inMap (unique_names_text (560'000, 16)) });
    // The same names kept inside one of the map's own records rather than at its top.
    const auto insideRecord = [&] (const char* record, std::size_t n)
    {
        auto t = base;
        auto m = velmora::Json::parse (t.map, velmora::beat_map_nesting_limit);
        m.set (record, velmora::Json::parse (with_member (m.find (record)->dump(), "zz", unique_names_text (n, 16)),
                                             velmora::beat_map_nesting_limit));
        t.map = m.dump();
        return t;
    };
    shapes.push_back ({ "names: one object of 560 k distinct names inside \"doc\"", insideRecord ("doc", 560'000) });
    shapes.push_back ({ "names: one object of 560 k distinct names inside \"source\"", insideRecord ("source", 560'000) });
    auto topMembers = base;
    topMembers.map = with_members (base.map, 280'000, 16);
    topMembers.lanes = with_members (base.lanes, 280'000, 16);
    shapes.push_back ({ "names: 2 x 280 k distinct members at the top of the map and the lanes", topMembers });
    auto topEvidence = base;
    topEvidence.evidence = with_members (base.evidence, 60'000, 16);
    shapes.push_back ({ "names: 60 k distinct members at the top of the evidence", topEvidence });
    auto namesTogether = inBoth (repeated_names_text (400, 1024, 16));
    namesTogether.map = with_member (namesTogether.map, "zy", unique_names_text (200'000, 16));
    namesTogether.lanes = with_members (namesTogether.lanes, 100'000, 16);
    namesTogether.evidence = with_member (base.evidence, "zz", repeated_names_text (20, 1024, 16));
    shapes.push_back ({ "names together: repeated, distinct and top-level, in every record", namesTogether });
    auto manyTop = base;
    manyTop.map = with_members (base.map, 1'000'000, 16);
    manyTop.lanes = with_members (base.lanes, 1'000'000, 16);
    shapes.push_back ({ "names: 2 x 1 M distinct members at the top (beyond 1.5 MB)", manyTop });

    auto together = inBoth (zeros_text (room / 8));
    together.map = with_member (together.map, "nested", nested_text (room / 88, 10));
    together.map = with_member (together.map, "keys", keys_text (room / 8));
    together.lanes = with_member (together.lanes, "numbers", long_numbers_text (1'000, 4300));
    shapes.push_back ({ "together within the bound: zeros, nested lists, keys, numbers", together });
    auto past = together;
    past.map = with_member (past.map, "more", zeros_text (room));
    past.evidence = evidence ({ { "beat", velmora::Json (field) } }).evidence;
    shapes.push_back ({ "together past the bound, with a long beat field", past });
    return shapes;
}

} // namespace

int main()
{
    // The bench never reads or writes the settings of whoever runs it.
    ::setenv ("VELMORA_SETTINGS", "off", 1);
    const juce::ScopedJuceInitialiser_GUI juce;

    // The bombs go first, so that no memory the map's building freed hides what they take.
    const auto bomb = blankBomb (256 * 1024);
    const auto small = velmora::encode_binary (bytesOf ("{}"));
    struct Case
    {
        const char* name;
        Bytes chunk;
        bool aimed;
    };
    const Case cases[] = {
        { "a bomb for the map record", chunkOf ({ bomb, bytesOf ("{}"), small }), true },
        { "a bomb for the lanes record", chunkOf ({ small, bytesOf ("{}"), bomb }), true },
        { "the densest text inside the bound, in the lanes", chunkOf ({ small, bytesOf ("{}"), densestWithinTheBound() }), false },
    };
    for (const auto& c : cases)
    {
        const auto figures = give (c.chunk);
        std::printf ("a chunk of %zu bytes with %s\n", c.chunk.size(), c.name);
        std::printf ("  host's call returned:  %8.1f ms (aim < 100 ms)\n", figures.returnedMs);
        std::printf ("  refused in:            %8.1f ms%s\n", figures.ms, c.aimed ? " (aim < 100 ms)" : "");
        std::printf ("  peak memory added:     %8.1f MB%s\n", figures.peakMiB * 1.048576, c.aimed ? " (aim < 100 MB)" : "");
    }

    // The host's call takes the bytes and returns, however long the chunk: an evidence record of
    // blanks, which is not packed, makes a chunk of any length.
    std::printf ("the host's call for a chunk of\n");
    for (const std::size_t mib : { 1, 16, 128, 512 })
    {
        Bytes blanks (mib << 20, ' ');
        blanks.front() = '{';
        blanks.back() = '}';
        const auto chunk = chunkOf ({ small, blanks, small });
        auto processor = velmora::test::make_plugin();
        const auto start = velmora::bench::Clock::now();
        processor->setStateInformation (chunk.data(), static_cast<int> (chunk.size()));
        const auto returned = velmora::bench::ms_since (start);
        velmora::test::pump_until ([&] { return processor->currentSong().first != nullptr || ! processor->openError().empty(); });
        std::printf ("  %4zu MiB: returned in %7.1f ms (aim < 100 ms), read on its job in %7.1f ms\n", mib, returned,
                     velmora::bench::ms_since (start));
    }

    const auto map = velmora::test::dense_three_hour_map();
    auto bare = map;
    bare.lanes = std::make_shared<const velmora::Lanes>();
    const auto mapText = bare.to_json().dump().size();
    const auto lanesText = map.lanes->to_json().dump().size();
    const auto values = velmora::test::value_count (map.to_json());
    const auto lanesValues = velmora::test::value_count (map.lanes->to_json());
    std::printf ("a dense three-hour map (%zu beats, %zu markers, %zu hits a lane at most)\n", map.beats->size(), map.cues.size(),
                 map.lanes->hits[2].t.size());
    std::printf ("  map record unpacked:   %8.2f MiB\n", static_cast<double> (mapText) / (1 << 20));
    std::printf ("  lanes record unpacked: %8.2f MiB\n", static_cast<double> (lanesText) / (1 << 20));
    std::printf ("  bound on a record:     %8.2f MiB\n", static_cast<double> (vm_app::stateRecordLimit) / (1 << 20));
    std::printf ("  values it holds:       %8llu (%llu in its lanes)\n", static_cast<unsigned long long> (values),
                 static_cast<unsigned long long> (lanesValues));
    {
        // What reading the map's three records charges: their trees, then the bytes their binary
        // fields unpack, read as the processor reads them.
        velmora::ReadBudget budget (std::uint64_t (1) << 40);
        const velmora::ReadBudget::Use use (budget);
        const auto texts = velmora::test::state_texts (map);
        auto document = velmora::Json::parse (texts.map, velmora::beat_map_nesting_limit, budget);
        document.set ("evidence", velmora::Json::parse (texts.evidence, velmora::beat_map_nesting_limit, budget));
        document.set ("lanes", velmora::Json::parse (texts.lanes, velmora::beat_map_nesting_limit, budget));
        const auto tree = budget.spent();
        (void) velmora::beat_map_from_json (std::move (document));
        std::printf ("  its reading charges:   %8.2f MiB at most (tree %.2f MiB, unpacked fields %.2f MiB)\n",
                     static_cast<double> (budget.peak()) / (1 << 20), static_cast<double> (tree) / (1 << 20),
                     static_cast<double> (budget.spent() - tree) / (1 << 20));
        std::printf ("  budget of a reading:   %8.2f MiB (%.2f times the map)\n",
                     static_cast<double> (velmora::beat_map_read_budget) / (1 << 20),
                     static_cast<double> (velmora::beat_map_read_budget) / static_cast<double> (budget.peak()));
    }
    vm_app::StateEncoder encoder;
    const auto real = readAndEdit (vm_app::writeSongContainer (map, "", encoder));
    std::printf ("  its state read in:     %8.1f ms, peak memory added %.1f MB, %s\n", real.set.ms, real.set.peakMiB * 1.048576,
                 real.accepted ? "accepted" : ("refused: " + real.refusal.substr (0, 120)).c_str());

    // The hostile shapes ride on a map of one minute.
    const auto baseMap = velmora::test::dense_map (60.0);
    const auto baseTexts = velmora::test::state_texts (baseMap);
    // What the three records hold between them (the map record's evidence and lanes are nulls).
    const auto recordValues = [&] (const std::string& text)
    { return velmora::test::value_count (velmora::Json::parse (text, velmora::beat_map_nesting_limit)); };
    // The longest list of zeros that the budget left by the map's own records still holds (a
    // list's storage doubles as it grows, so a power of two fills it best).
    velmora::ReadBudget baseBudget (velmora::beat_map_read_budget);
    for (const auto* text : { &baseTexts.map, &baseTexts.evidence, &baseTexts.lanes })
        (void) velmora::Json::parse (*text, velmora::beat_map_nesting_limit, baseBudget);
    std::uint64_t room = 1;
    while (velmora::heap_bytes (2 * room * sizeof (velmora::Json)) < baseBudget.left())
        room *= 2;
    (void) recordValues;
    const auto folder = std::filesystem::temp_directory_path() / ("bench-state-bombs-" + std::to_string (::getpid()));
    std::filesystem::create_directories (folder);
    const auto file = folder / "map.velmora";

    const auto baseCost = readAndEdit (velmora::test::state_chunk (baseTexts));
    velmora::write_file_atomically (file, fileText (baseTexts), false);
    const auto baseCheck = checkFile (file);
    std::printf ("\nhostile chunks of at most 1.5 MB on a map of one minute (aims: read < 1000 ms and < 200 MB above the map\n"
                 "alone; velmora-check alike; an edit no dearer than on the map alone)\n");
    std::printf ("  the map alone: read %.1f ms %.1f MB; first state %.1f ms %.1f MB; edit %.1f ms %.1f MB; state after it %.1f ms %.1f MB;"
                 " velmora-check %.1f ms %.1f MB (exit %d)\n",
                 baseCost.set.ms, baseCost.set.peakMiB * 1.048576, baseCost.first.ms, baseCost.first.peakMiB * 1.048576,
                 baseCost.edit.ms, baseCost.edit.peakMiB * 1.048576,
                 baseCost.get.ms, baseCost.get.peakMiB * 1.048576, baseCheck.ms, baseCheck.peakMiB * 1.048576, baseCheck.exitCode);

    double worstMs = 0.0;
    double worstReturnMs = 0.0;
    double worstMB = 0.0;
    double worstCheckMs = 0.0;
    double worstCheckMB = 0.0;
    double worstEditMs = 0.0;
    double worstEditMB = 0.0;
    double worstGetRatio = 0.0;
    double worstGetMB = 0.0;
    std::size_t largest = 0;
    for (const auto& shape : hostileShapes (baseTexts, room))
    {
        const auto chunk = velmora::test::state_chunk (shape.texts);
        const auto cost = readAndEdit (chunk);
        velmora::write_file_atomically (file, fileText (shape.texts), false);
        const auto checked = checkFile (file);
        const double addedMB = (cost.set.peakMiB - baseCost.set.peakMiB) * 1.048576;
        const double checkMB = (checked.peakMiB - baseCheck.peakMiB) * 1.048576;
        std::printf ("  %s (%zu bytes): %s\n", shape.name.c_str(), chunk.size(),
                     cost.accepted ? "accepted" : ("refused: " + cost.refusal.substr (0, 110)).c_str());
        std::printf ("    read %8.1f ms, %+7.1f MB; velmora-check %8.1f ms, %+7.1f MB (exit %d)", cost.set.ms, addedMB, checked.ms,
                     checkMB, checked.exitCode);
        if (cost.accepted)
            std::printf ("; first state %.1f ms %+.1f MB; edit %.1f ms %+.1f MB; state after it %.1f ms %+.1f MB", cost.first.ms,
                         (cost.first.peakMiB - baseCost.first.peakMiB) * 1.048576, cost.edit.ms,
                         (cost.edit.peakMiB - baseCost.edit.peakMiB) * 1.048576, cost.get.ms,
                         (cost.get.peakMiB - baseCost.get.peakMiB) * 1.048576);
        std::printf ("\n");
        if (chunk.size() > std::size_t (1'572'864))
            continue; // shown, but beyond the size the aims speak of
        largest = std::max (largest, chunk.size());
        worstMs = std::max (worstMs, cost.set.ms);
        worstReturnMs = std::max (worstReturnMs, cost.set.returnedMs);
        worstMB = std::max (worstMB, addedMB);
        worstCheckMs = std::max (worstCheckMs, checked.ms);
        worstCheckMB = std::max (worstCheckMB, checkMB);
        if (cost.accepted)
        {
            worstEditMs = std::max (worstEditMs, cost.edit.ms - baseCost.edit.ms);
            worstEditMB = std::max (worstEditMB, (cost.edit.peakMiB - baseCost.edit.peakMiB) * 1.048576);
            worstGetRatio = std::max (worstGetRatio, cost.get.ms / baseCost.get.ms);
            worstGetMB = std::max (worstGetMB, (cost.get.peakMiB - baseCost.get.peakMiB) * 1.048576);
        }
    }
    std::filesystem::remove_all (folder);
    std::printf ("  the worst of them (largest chunk %zu bytes):\n", largest);
    std::printf ("    host's call returned: %7.1f ms (aim < 100 ms)\n", worstReturnMs);
    std::printf ("    read:                %8.1f ms (aim < 1000 ms), %+7.1f MB (aim < 200 MB)\n", worstMs, worstMB);
    std::printf ("    velmora-check:       %8.1f ms (aim < 1000 ms), %+7.1f MB (aim < 200 MB)\n", worstCheckMs, worstCheckMB);
    std::printf ("    an edit beyond the map alone's: %+.1f ms, %+.1f MB (aim: no more)\n", worstEditMs, worstEditMB);
    std::printf ("    the state after an edit: %.2f times the map alone's time (aim at most 2), %+.1f MB beyond it\n",
                 worstGetRatio, worstGetMB);
    return 0;
}
