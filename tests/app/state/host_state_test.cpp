// The host's saved state through the processor: the chunk without a song, a received state
// handed back unchanged until it is applied, reads on a host thread during edits, applying a
// state, and a state that cannot be shown.

#include "tests/app/state/processor_fixture.h"
#include "tests/support/address_sanitizer.h"
#include "tests/support/dense_map.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/hostile_state.h"

#include "app/state/UiBlock.h"
#include "core/checks/map_checks.h"
#include "core/codec/gzip.h"
#include "core/document/beat_map_file.h"
#include "core/document/migration.h"
#include "core/song/loaded_song.h"

#include <atomic>
#include <limits>
#include <string>
#include <thread>

#include <malloc.h>

// malloc, calloc, realloc and free replaced by glibc's own behind a count of the whole process's
// heap, for ProcessHeap; not under a sanitizer, whose allocator owns them.
#if VELMORA_TEST_ADDRESS_SANITIZER == 0
extern "C"
{
void* __libc_malloc (std::size_t) noexcept;
void* __libc_calloc (std::size_t, std::size_t) noexcept;
void* __libc_realloc (void*, std::size_t) noexcept;
void __libc_free (void*) noexcept;
}

namespace
{

std::atomic<bool> heapCounting { false };
std::atomic<std::int64_t> heapNow { 0 };
std::atomic<std::int64_t> heapMost { 0 };

void heapTaken (void* p) noexcept
{
    if (p == nullptr || ! heapCounting.load (std::memory_order_relaxed))
        return;
    const auto size = static_cast<std::int64_t> (malloc_usable_size (p));
    const auto now = heapNow.fetch_add (size) + size;
    for (auto most = heapMost.load(); now > most && ! heapMost.compare_exchange_weak (most, now);)
    {
    }
}

void heapGiven (void* p) noexcept
{
    if (p != nullptr && heapCounting.load (std::memory_order_relaxed))
        heapNow.fetch_sub (static_cast<std::int64_t> (malloc_usable_size (p)));
}

} // namespace

extern "C" void* malloc (std::size_t size) noexcept
{
    void* p = __libc_malloc (size);
    heapTaken (p);
    return p;
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    void* p = __libc_calloc (count, size);
    heapTaken (p);
    return p;
}

extern "C" void* realloc (void* old, std::size_t size) noexcept
{
    heapGiven (old);
    void* p = __libc_realloc (old, size);
    // A failed realloc keeps the old block; one of size 0 gave it back.
    heapTaken (p != nullptr || size == 0 ? p : old);
    return p;
}

extern "C" void free (void* p) noexcept
{
    heapGiven (p);
    __libc_free (p);
}

namespace
{

/** While alive, the heap the whole process takes beyond what it held at the start, at the most:
    every thread's, and through malloc (a juce::MemoryBlock) as well as operator new, which the
    own thread's count cannot see. Only where allocations_can_fail(), as malloc is replaced. */
class ProcessHeap
{
public:
    ProcessHeap() noexcept
    {
        heapNow = 0;
        heapMost = 0;
        heapCounting = true;
    }
    ~ProcessHeap() { heapCounting = false; }
    ProcessHeap (const ProcessHeap&) = delete;
    ProcessHeap& operator= (const ProcessHeap&) = delete;
    [[nodiscard]] std::int64_t most() const noexcept { return heapMost.load(); }
};

} // namespace
#else
namespace
{

class ProcessHeap
{
public:
    [[nodiscard]] std::int64_t most() const noexcept { return 0; }
};

} // namespace
#endif

namespace
{

using velmora::test::pump_until;
using HostState = velmora::test::StateProcessor;
using Bytes = std::vector<std::uint8_t>;

Bytes stateOf (vm_app::Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

void give (vm_app::Processor& p, const Bytes& chunk)
{
    p.setStateInformation (chunk.data(), static_cast<int> (chunk.size()));
}

/** The song part of a chunk. */
Bytes songPart (const Bytes& chunk)
{
    return Bytes (chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t> (vm_app::songStateLength (chunk.data(), chunk.size())));
}

Bytes chunkOf (const velmora::BeatMap& map, const std::string& path, const vm_app::UiLayout& layout = {},
               const vm_app::ClickSettings& click = {})
{
    vm_app::StateEncoder encoder;
    auto chunk = vm_app::writeSongContainer (map, path, encoder);
    const auto ui = vm_app::writeUiBlock (layout, click);
    chunk.insert (chunk.end(), ui.begin(), ui.end());
    return chunk;
}

/** Installs a copy of the open song whose map holds a number that is not finite, which the
    container writer refuses. */
void installUnwritable (vm_app::Processor& p)
{
    auto song = std::make_shared<velmora::LoadedSong> (*p.currentSong().first);
    auto map = *song->map;
    map.cues.push_back (velmora::test::cue (1000, 1.0, "Not a number"));
    map.cues.back().salience = std::numeric_limits<double>::quiet_NaN();
    song->map = std::make_shared<const velmora::BeatMap> (std::move (map));
    p.songLoaded (song, false);
}

TEST_F (HostState, WithoutASongTheChunkIsVlm0AndTheUiBlock)
{
    const std::string layoutKeys = R"("sideWidth": 0, "sideCollapsed": false, "laneHeight": 0, "listHeight": 0, "hitsHidden": false)";
    const struct
    {
        const char* name;
        bool plugin;
        std::string json;
    } cases[] = {
        { "standalone", false, "{" + layoutKeys + "}" },
        { "plug-in", true,
          "{" + layoutKeys
              + R"(, "clickBeats": false, "clickHits": false, "clickBeatLevel": 1.0, "clickHitLevel": 1.0, "clickMarkers": false, "clickMarkerLevel": 1.0})" },
    };
    for (const auto& c : cases)
    {
        auto& p = make (c.plugin);
        Bytes expected { 'V', 'L', 'M', '0', 'V', 'M', 'U', 'I', 1, 0, 0, 0, static_cast<std::uint8_t> (c.json.size()), 0, 0, 0 };
        expected.insert (expected.end(), c.json.begin(), c.json.end());
        EXPECT_EQ (stateOf (p), expected) << c.name << ": " << std::string (stateOf (p).begin(), stateOf (p).end());
    }
}

TEST_F (HostState, ASongStateIsCachedUntilTheNextEdit)
{
    auto& p = make (true);
    install (p);
    const auto first = stateOf (p);
    EXPECT_EQ (stateOf (p), first);
    EXPECT_EQ (std::string (first.begin(), first.begin() + 4), "VLMR");
    edit (p, 2.0);
    const auto edited = stateOf (p);
    EXPECT_NE (edited, first);
    const auto read = vm_app::readSongContainer ({ edited.data(), vm_app::songStateLength (edited.data(), edited.size()) });
    EXPECT_EQ (read.cues.size(), 1u);
}

TEST_F (HostState, APendingStateIsHandedBackExactlyUntilItIsApplied)
{
    auto& p = make (true);
    install (p);
    vm_app::UiLayout layout;
    layout.sideWidth = 411;
    layout.hitsHidden = true;
    auto other = velmora::test::state_map (5);
    other.doc.docId = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
    const vm_app::ClickSettings click { true, true, 0.25f, 0.5f, false, 1.0f, true };
    const auto given = chunkOf (other, "/elsewhere/song.wav", layout, click);
    give (p, given);
    EXPECT_EQ (stateOf (p), given);

    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first->map->doc.docId == other.doc.docId; })) << p.openError();
    EXPECT_EQ (p.uiLayout().sideWidth, 411);
    EXPECT_EQ (p.playback().hit_level.load(), 0.5f);
    EXPECT_TRUE (p.uiLayout().hitsHidden);
}

TEST_F (HostState, AStateWithoutASongClosesTheOpenOne)
{
    auto& p = make (true);
    install (p);
    const Bytes empty { 'V', 'L', 'M', '0' };
    give (p, empty);
    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first == nullptr; }));
    const auto state = stateOf (p);
    EXPECT_EQ (Bytes (state.begin(), state.begin() + 4), empty);
}

TEST_F (HostState, ASongShowsItsNoticeAtOnceAndThenFindsItsAudio)
{
    auto& p = make (true);
    const auto audio = folder.path() / "tone.wav";
    velmora::test::write_tone (audio, 5.0);
    auto map = velmora::test::state_map();
    map.source.path = "/gone/tone.wav";
    give (p, chunkOf (map, audio.string()));

    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first != nullptr; })) << p.openError();
    const auto shown = p.currentSong().first;
    EXPECT_EQ (shown->notice, "Looking for the audio of this beat map.");
    EXPECT_FALSE (shown->hasAudio);
    EXPECT_EQ (vm_app::Processor::statePath (*shown), audio.string());

    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first->hasAudio; })) << p.openError();
    EXPECT_EQ (p.currentSong().first->audioPath, audio);
    EXPECT_EQ (p.currentSong().first->map->doc.docId, map.doc.docId);
}

TEST_F (HostState, ASongWhoseAudioIsNotFoundKeepsTheViewShownAtOnce)
{
    // The open that looks for the audio would otherwise make the same view again, which for a
    // map of many lanes is a tenth of a second and tens of MB.
    auto& p = make (true);
    auto map = velmora::test::state_map();
    map.source.path = "/gone/tone.wav";
    give (p, chunkOf (map, ""));
    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first != nullptr; })) << p.openError();
    const auto shown = p.currentSong().first->view;
    ASSERT_NE (shown, nullptr);

    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first->notice.starts_with ("The audio of this beat map (tone.wav) was not found."); }))
        << p.currentSong().first->notice;
    const auto opened = p.currentSong().first;
    EXPECT_EQ (opened->view, shown);
    EXPECT_EQ (opened->view->map, opened->map);
    EXPECT_EQ (p.editorModel().view, shown);
    EXPECT_EQ (opened->map->doc.docId, map.doc.docId);
}

TEST_F (HostState, OfTwoQuickStatesOnlyTheNewerInstalls)
{
    auto& p = make (true);
    install (p);
    const auto before = p.songNumber();
    auto older = velmora::test::state_map (4);
    older.doc.docId = "11111111-1111-4111-8111-111111111111";
    auto newer = velmora::test::state_map (6);
    newer.doc.docId = "22222222-2222-4222-8222-222222222222";
    give (p, chunkOf (older, ""));
    give (p, chunkOf (newer, ""));
    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first->map->doc.docId == newer.doc.docId; }));
    velmora::test::pump_for (100);
    EXPECT_EQ (p.songNumber(), before + 1);
    EXPECT_EQ (p.currentSong().first->map->doc.docId, newer.doc.docId);
}

TEST_F (HostState, AStateThatCannotBeShownIsKeptForTheHostAndExplained)
{
    auto& p = make (true);
    Bytes newer { 'V', 'L', 'M', 'R', 2, 0, 0, 0, 3, 0, 0, 0 };
    const auto ui = vm_app::writeUiBlock ({}, {});
    Bytes given = newer;
    given.insert (given.end(), ui.begin(), ui.end());
    give (p, given);
    ASSERT_TRUE (pump_until ([&] { return ! p.openError().empty(); }));
    EXPECT_EQ (p.openError(), "The saved state is of format version 2, which this Velmora does not read (it reads version 1).");
    EXPECT_EQ (p.currentSong().first, nullptr);
    const auto echoed = stateOf (p);
    EXPECT_EQ (Bytes (echoed.begin(), echoed.begin() + static_cast<std::ptrdiff_t> (newer.size())), newer);

    // A map that breaks a rule of beat maps is kept in the same way.
    auto broken = velmora::test::state_map();
    broken.cues.push_back (velmora::test::cue (1, 1.0, "Off the grid"));
    const auto brokenChunk = chunkOf (broken, "");
    give (p, brokenChunk);
    ASSERT_TRUE (pump_until ([&] { return p.openError().rfind ("The beat map saved in the project is not valid", 0) == 0; }))
        << p.openError();
    EXPECT_EQ (songPart (stateOf (p)), songPart (brokenChunk));

    // Opening a song ends the echo.
    install (p);
    EXPECT_EQ (p.songState()->joined(), vm_app::writeSongContainer (*p.currentSong().first->map, "", *std::make_unique<vm_app::StateEncoder>()));
}

TEST_F (HostState, ADamagedStateLeavesTheOpenSongInWhatTheHostSaves)
{
    auto& p = make (true);
    install (p);
    const auto before = stateOf (p);
    Bytes damaged { 'V', 'L', 'M', 'R', 2, 0, 0, 0, 3, 0, 0, 0 };
    const auto ui = vm_app::writeUiBlock ({}, {});
    damaged.insert (damaged.end(), ui.begin(), ui.end());
    give (p, damaged);
    ASSERT_TRUE (pump_until ([&] { return ! p.openError().empty(); }));
    EXPECT_EQ (songPart (stateOf (p)), songPart (before));
    EXPECT_EQ (p.currentSong().first->map->doc.docId, velmora::test::state_map().doc.docId);
}

TEST_F (HostState, AStateWithDamagedFramingComesBackTheSameSizeOnEveryRoundTrip)
{
    auto& p = make (true);
    // The map record says it is longer than what follows, so the chunk cannot be measured.
    Bytes damaged { 'V', 'L', 'M', 'R', 1, 0, 0, 0, 3, 0, 0, 0, 0xff, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3 };
    const auto ui = vm_app::writeUiBlock ({}, {});
    damaged.insert (damaged.end(), ui.begin(), ui.end());
    give (p, damaged);
    ASSERT_TRUE (pump_until ([&] { return ! p.openError().empty(); }));
    const auto first = stateOf (p);
    EXPECT_EQ (Bytes (first.begin(), first.begin() + 23), Bytes (damaged.begin(), damaged.begin() + 23));
    auto saved = first;
    for (int round = 0; round < 3; ++round)
    {
        auto& again = make (true);
        give (again, saved);
        velmora::test::pump_for (50);
        saved = stateOf (again);
        EXPECT_EQ (saved, first) << "round " << round;
    }
}

TEST_F (HostState, WhenTheWriterRefusesTheMapTheLastStateGoesBackToTheHost)
{
    // JUCE's VST3 wrapper hands over a fresh empty block: writing nothing stores nothing.
    auto& p = make (true);
    auto map = velmora::test::state_map();
    map.doc.docId = "33333333-3333-4333-8333-333333333333";
    const auto given = chunkOf (map, "");
    give (p, given);
    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first != nullptr; })) << p.openError();
    installUnwritable (p);
    EXPECT_EQ (songPart (stateOf (p)), songPart (given)) << "the state the host gave";

    install (p);
    const auto written = stateOf (p);
    installUnwritable (p);
    EXPECT_EQ (stateOf (p), written) << "the state written since";
}

TEST_F (HostState, AHostThreadReadsWholeStatesWhileTheMapIsEdited)
{
    auto& p = make (true);
    install (p);
    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 };
    std::atomic<int> bad { 0 };
    std::thread host ([&] {
        while (! done.load())
        {
            juce::MemoryBlock block;
            p.getStateInformation (block);
            const auto* data = static_cast<const std::uint8_t*> (block.getData());
            try
            {
                (void) vm_app::readSongContainer ({ data, vm_app::songStateLength (data, block.getSize()) });
                if (! vm_app::readUiBlock (data, block.getSize()).present)
                    ++bad;
            }
            catch (const std::exception&)
            {
                ++bad;
            }
            ++reads;
        }
    });
    for (int i = 0; i < 40; ++i)
        edit (p, 1.0 + 0.1 * i);
    pump_until ([&] { return reads.load() > 20; });
    done = true;
    host.join();
    EXPECT_EQ (bad.load(), 0);
    const auto last = stateOf (p);
    EXPECT_EQ (vm_app::readSongContainer ({ last.data(), vm_app::songStateLength (last.data(), last.size()) }).cues.size(), 40u);
}

/** The state_map's texts with a member "zz" holding text added to the map record, the lanes
    record or both. */
velmora::test::StateTexts withKept (const std::string& mapMember, const std::string& lanesMember)
{
    auto texts = velmora::test::state_texts (velmora::test::state_map());
    if (! mapMember.empty())
        texts.map = velmora::test::with_member (texts.map, "zz", mapMember);
    if (! lanesMember.empty())
        texts.lanes = velmora::test::with_member (texts.lanes, "zz", lanesMember);
    return texts;
}

/** The state_map's texts with members of its evidence replaced. */
velmora::test::StateTexts withEvidence (const std::vector<std::pair<const char*, velmora::Json>>& members)
{
    auto texts = velmora::test::state_texts (velmora::test::state_map());
    auto evidence = velmora::Json::parse (texts.evidence, velmora::beat_map_nesting_limit);
    for (const auto& [key, value] : members)
        evidence.set (key, value);
    texts.evidence = evidence.dump();
    return texts;
}

/** The state_map's texts with its source's song length set. */
velmora::test::StateTexts withSongSeconds (velmora::test::StateTexts texts, double seconds)
{
    auto map = velmora::Json::parse (texts.map, velmora::beat_map_nesting_limit);
    map.find ("source")->set ("durationSec", velmora::Json (seconds));
    texts.map = map.dump();
    return texts;
}

/** "The saved state of the plugin is damaged (<subject> would take the reading past ...)". */
std::string pastTheBudget (const std::string& subject)
{
    return "The saved state of the plugin is damaged (" + subject + " would take the reading past "
           + std::to_string (velmora::beat_map_read_budget_mib) + " MiB of memory, far more than any real map needs).";
}

TEST_F (HostState, AStateThatReadsAsValidButHoldsFarMoreThanAMapIsRefusedWithItsSentence)
{
    using velmora::test::zeros_text;
    using velmora::Json;
    const auto plain = velmora::test::state_texts (velmora::test::state_map());
    const auto room = velmora::test::zeros_within (velmora::beat_map_read_budget - velmora::test::tree_charge (plain.map)
                                                   - velmora::test::tree_charge (plain.evidence)
                                                   - velmora::test::tree_charge (plain.lanes));
    const auto frames = Json (std::int64_t (1) << 28);
    const auto field = Json (velmora::test::zero_bytes_field (std::size_t (256) << 20));
    auto onset = *Json::parse (plain.evidence, velmora::beat_map_nesting_limit).find ("onset");
    onset.set ("n", frames);
    onset.find ("full")->set ("data", field);
    onset.find ("low")->set ("data", field);
    auto fastOnset = onset;
    fastOnset.set ("sampleRate", Json (std::int64_t (2'000'000'000)));
    fastOnset.set ("hop", Json (std::int64_t (1)));
    velmora::Json::Object novelty;
    novelty.emplace_back ("t", Json (Json::List { Json (0.0) }));
    novelty.emplace_back ("v", field);
    // A third in each record keeps each within what a record may unpack to.
    const auto names = velmora::test::repeated_names_text (velmora::test::names_objects_past (velmora::beat_map_read_budget) / 3 + 1, 1024, 16);
    auto namesEverywhere = withKept (names, names);
    auto nestedInEvidence = plain;
    nestedInEvidence.evidence = velmora::test::with_member (plain.evidence, "zz", velmora::test::nested_text (room, 2));
    namesEverywhere.evidence = velmora::test::with_member (namesEverywhere.evidence, "zz", names);

    // state_map's song lasts 16.5 s: 825 frames at 50 a second and 5685 onset values at a hop
    // of 64 at 22050 Hz, each with 4 to spare.
    const struct
    {
        const char* name;
        velmora::test::StateTexts texts;
        std::string expected;
    } cases[] = {
        { "zeros in the map", withKept (zeros_text (2 * room), ""), pastTheBudget ("the map's member \"zz\"") },
        { "zeros in the lanes", withKept ("", zeros_text (2 * room)), pastTheBudget ("the lanes' member \"zz\"") },
        { "zeros in both, each within the budget", withKept (zeros_text (room), zeros_text (room)),
          pastTheBudget ("the lanes' member \"zz\"") },
        // In the evidence, whose record is not packed, so that it passes what one may unpack to.
        { "nested lists in the evidence", nestedInEvidence, pastTheBudget ("the evidence's member \"zz\"") },
        { "the same names in every object of the map, the evidence and the lanes", namesEverywhere,
          pastTheBudget ("the lanes' member \"zz\"") },
        { "more frames than the song has",
          withEvidence ({ { "nFrames", Json (830) }, { "beat", Json (velmora::test::zero_bytes_field (830)) },
                          { "downbeat", Json (velmora::test::zero_bytes_field (830)) } }),
          "evidence.nFrames: expected at most 829 frames for a song of 16.5 seconds (50.0 frames a second), found 830." },
        { "a beat field of 256 MiB for 100 frames", withEvidence ({ { "beat", field } }),
          "evidence.beat: expected 100 bytes, one for each frame, found more." },
        { "2^28 frames at 2e7 frames a second",
          withEvidence ({ { "fps", Json (2.0e7) }, { "nFrames", frames }, { "beat", field }, { "downbeat", field } }),
          "evidence.fps: expected a frame rate of at most 100.0 frames a second, found 20000000.0." },
        { "2^28 onset values at 2e9 Hz and a hop of 1", withEvidence ({ { "onset", fastOnset } }),
          "evidence.onset.sampleRate: expected a sample rate of at most 192000 Hz, found 2000000000." },
        { "2^28 frames for a song of 6e6 s",
          withSongSeconds (withEvidence ({ { "nFrames", frames }, { "beat", field }, { "downbeat", field }, { "onset", onset } }),
                           6.0e6),
          "evidence.nFrames: expected frames of a song of at most 43200.0 seconds, found a song of 6000000.0 seconds." },
        { "a novelty curve of 256 MiB for one time", withEvidence ({ { "novelty", Json (novelty) } }),
          "evidence.novelty.v: expected 1 byte, one for each time, found more." },
    };
    for (const auto& c : cases)
    {
        auto& p = make (true);
        install (p);
        const auto chunk = velmora::test::state_chunk (c.texts);
        give (p, chunk);
        ASSERT_TRUE (pump_until ([&] { return ! p.openError().empty(); })) << c.name;
        EXPECT_EQ (p.openError(), c.expected) << c.name;
        EXPECT_EQ (p.currentSong().first->map->doc.docId, velmora::test::state_map().doc.docId) << c.name;
    }
}

TEST_F (HostState, AStateOfADuplicatedSchemaVersionIsReadByItsFirst)
{
    // A version-3 map with a later "schemaVersion": 1 keeps its lanes, which version 1 would move.
    auto& p = make (true);
    auto texts = velmora::test::state_texts (velmora::test::state_map());
    texts.map.pop_back();
    texts.map += ",\"schemaVersion\":1}";
    give (p, velmora::test::state_chunk (texts));
    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first != nullptr || ! p.openError().empty(); }));
    ASSERT_NE (p.currentSong().first, nullptr) << p.openError();
    const auto& map = *p.currentSong().first->map;
    EXPECT_EQ (map.lanes->hits.size(), velmora::test::state_map().lanes->hits.size());
    EXPECT_EQ (map.extras, velmora::test::state_map().extras);
}

TEST_F (HostState, TheStateAfterAnEditHoldsTheKeptMembersAsTheyCame)
{
    // The kept members are packed apart from the map's own, once, and joined to them again at
    // every state after that.
    auto& p = make (true);
    give (p, velmora::test::state_chunk (withKept (velmora::test::repeated_names_text (50, 100, 16), "")));
    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first != nullptr; })) << p.openError();
    const auto first = stateOf (p);
    edit (p, 2.0);
    const auto after = stateOf (p);
    const auto back = vm_app::readSongContainer ({ after.data(), vm_app::songStateLength (after.data(), after.size()) });
    ASSERT_EQ (back.extras.size(), 1u);
    EXPECT_EQ (back.extras[0].second,
               velmora::Json::parse (velmora::test::repeated_names_text (50, 100, 16), velmora::beat_map_nesting_limit));
    EXPECT_EQ (back.cues.size(), p.currentSong().first->map->cues.size());
    EXPECT_NE (first, after);
}

TEST_F (HostState, KeptMembersOfAStateAreSharedByEveryEditAndWrittenBackAsTheyCame)
{
    auto& p = make (true);
    const auto kept = velmora::test::zeros_text (1000);
    give (p, velmora::test::state_chunk (withKept (kept, kept)));
    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first != nullptr; })) << p.openError();
    const auto read = p.currentSong().first->map;
    ASSERT_EQ (read->extras.size(), 1u);

    edit (p, 2.0);
    const auto edited = p.currentSong().first->map;
    ASSERT_NE (edited, read);
    EXPECT_EQ (&edited->extras[0], &read->extras[0]) << "the edit copied the kept members";

    const auto state = stateOf (p);
    const auto back = vm_app::readSongContainer ({ state.data(), vm_app::songStateLength (state.data(), state.size()) });
    ASSERT_EQ (back.extras.size(), 1u);
    const auto zeros = velmora::Json::parse (kept, velmora::beat_map_nesting_limit);
    EXPECT_EQ (back.extras[0].second, zeros);
    ASSERT_EQ (back.lanes->extras.size(), 1u);
    EXPECT_EQ (back.lanes->extras[0].second, zeros);
}

TEST_F (HostState, TheStateOfADenseThreeHourMapComesBackByteForByte)
{
    auto& p = make (true);
    const auto map = velmora::test::dense_three_hour_map();
    const auto given = chunkOf (map, "");
    give (p, given);
    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first != nullptr; })) << p.openError();
    // Once applied, the state is written afresh from the map that was read.
    EXPECT_EQ (p.currentSong().first->map->beats->size(), map.beats->size());
    EXPECT_TRUE (songPart (stateOf (p)) == songPart (given)) << "the state written again differs from the one given";
}

} // namespace

namespace
{

/** The records of a container, each as it stands. */
std::vector<Bytes> recordsOf (const Bytes& chunk)
{
    std::vector<Bytes> records;
    std::size_t at = 12;
    const auto count = static_cast<std::size_t> (chunk[8]);
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint64_t length = 0;
        for (int b = 0; b < 8; ++b)
            length |= std::uint64_t (chunk[at + static_cast<std::size_t> (b)]) << (8 * b);
        at += 8;
        records.emplace_back (chunk.begin() + static_cast<std::ptrdiff_t> (at), chunk.begin() + static_cast<std::ptrdiff_t> (at + length));
        at += static_cast<std::size_t> (length);
    }
    return records;
}

TEST_F (HostState, AfterAnEditTheStateKeepsTheLanesAndEvidenceRecordsTheHostGave)
{
    // Packed at another level than the writer's, so a record packed afresh would differ. Packing
    // the lanes again would cost a large record a second on the host's thread.
    auto& p = make (true);
    auto texts = velmora::test::state_texts (velmora::test::dense_map (60.0));
    const std::vector<Bytes> given { velmora::encode_binary (velmora::test::bytes_of (texts.map)), velmora::test::bytes_of (texts.evidence),
                                     velmora::encode_binary (velmora::test::bytes_of (texts.lanes), 1) };
    Bytes chunk { 'V', 'L', 'M', 'R', 1, 0, 0, 0, 3, 0, 0, 0 };
    for (const auto& record : given)
    {
        for (int i = 0; i < 8; ++i)
            chunk.push_back (static_cast<std::uint8_t> (std::uint64_t (record.size()) >> (8 * i)));
        chunk.insert (chunk.end(), record.begin(), record.end());
    }
    give (p, chunk);
    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first != nullptr; })) << p.openError();
    edit (p, 2.0);

    const auto records = recordsOf (stateOf (p));
    ASSERT_GE (records.size(), 3u);
    EXPECT_TRUE (records[1] == given[1]) << "the evidence record";
    EXPECT_TRUE (records[2] == given[2]) << "the lanes record";
    const auto back = vm_app::readSongContainer (songPart (stateOf (p)));
    EXPECT_EQ (back.cues.size(), velmora::test::dense_map (60.0).cues.size() + 1) << "the edit is in the state";
}

TEST_F (HostState, AStateOfAnEarlierSchemaComesBackAsTheMapItWasReadAs)
{
    // Reading a version-1 state moves its lanes record into the map; the record as the host gave
    // it no longer belongs beside the map read from it.
    auto& p = make (true);
    auto texts = velmora::test::state_texts (velmora::test::state_map());
    const std::string current = "\"schemaVersion\": " + std::to_string (velmora::beat_map_schema_version);
    ASSERT_NE (texts.map.find (current), std::string::npos);
    texts.map.replace (texts.map.find (current), current.size(), "\"schemaVersion\": 1");
    give (p, velmora::test::state_chunk (texts));
    ASSERT_TRUE (pump_until ([&] { return p.currentSong().first != nullptr; })) << p.openError();
    const auto installed = p.currentSong().first->map;
    ASSERT_TRUE (installed->lanes->hits.empty());

    const auto back = vm_app::readSongContainer (songPart (stateOf (p)));
    EXPECT_TRUE (back.to_json() == installed->to_json()) << "lanes read back: " << back.lanes->hits.size();
}

TEST_F (HostState, AFetchAfterAnEditHoldsTheKeptMembersOnlyInTheHostsBlock)
{
    // The kept texts were packed at the first fetch; after an edit the host's block is the one
    // copy of them a fetch makes, wherever a record keeps them, so that the fetch's own heap (the
    // block is JUCE's, taken with malloc, outside the count) stays near the map alone's. Joined
    // into a container, copied out of the cache and again beside the UI block, they were held
    // three times over. The process's peak sees what that count cannot: a copy taken with
    // malloc, or on another thread; of it, the host's block is the one copy of the kept texts.
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be counted";
    const auto names = velmora::test::unique_names_text (400'000, 16);
    const auto plain = velmora::test::state_texts (velmora::test::state_map());
    auto insideDoc = plain;
    {
        auto document = velmora::Json::parse (plain.map, velmora::beat_map_nesting_limit);
        document.find ("doc")->set ("zz", velmora::Json::parse (names, velmora::beat_map_nesting_limit));
        insideDoc.map = document.dump();
    }
    auto inEvidence = plain;
    inEvidence.evidence = velmora::test::with_member (plain.evidence, "zz", names);
    const struct
    {
        const char* name;
        velmora::test::StateTexts texts;
    } cases[] = {
        { "the map alone", plain },
        { "at the top of the map", withKept (names, "") },
        { "inside \"doc\"", insideDoc },
        { "in the lanes", withKept ("", names) },
        { "in the evidence", inEvidence },
    };

    std::int64_t plainMost = 0;
    std::int64_t plainSize = 0;
    std::int64_t plainPeak = 0;
    for (const auto& c : cases)
    {
        auto& p = make (true);
        give (p, velmora::test::state_chunk (c.texts));
        ASSERT_TRUE (pump_until ([&] { return p.currentSong().first != nullptr; })) << c.name << ": " << p.openError();
        (void) stateOf (p);
        edit (p, 2.0);

        std::int64_t most = 0;
        std::int64_t size = 0;
        std::int64_t peak = 0;
        {
            const ProcessHeap process;
            const velmora::test::OwnHeapCount count;
            juce::MemoryBlock block;
            p.getStateInformation (block);
            size = static_cast<std::int64_t> (block.getSize());
            most = count.most();
            peak = process.most();
        }
        if (plainSize == 0)
        {
            plainMost = most;
            plainSize = size;
            plainPeak = peak;
            continue;
        }
        ASSERT_GT (size - plainSize, 800'000) << c.name;
        EXPECT_LT (most - plainMost, size / 4)
            << c.name << ": for a chunk of " << size << " bytes the fetch held " << most << " at its most, the map alone's "
            << plainMost;
        // Beyond the map alone's fetch, on every thread and the block included: the larger block,
        // and little more.
        EXPECT_LT (peak - plainPeak, (size - plainSize) + size / 4)
            << c.name << ": for a chunk of " << size << " bytes the process held " << peak << " at its most, the map alone's "
            << plainPeak;
    }
}

} // namespace

namespace
{

/** The state's texts with "zz" holding one list of depth lists added to the evidence, to the
    lanes record or to its first lane. */
velmora::test::StateTexts nestedIn (const std::string& place, std::size_t depth)
{
    auto texts = velmora::test::state_texts (velmora::test::state_map());
    const auto member = velmora::test::nested_text (1, depth);
    if (place == "the evidence")
        texts.evidence = velmora::test::with_member (texts.evidence, "zz", member);
    else if (place == "the lanes")
        texts.lanes = velmora::test::with_member (texts.lanes, "zz", member);
    else
    {
        auto lanes = velmora::Json::parse (texts.lanes, velmora::beat_map_nesting_limit);
        auto& lane = lanes.find ("hits")->as_object().front().second;
        lane.set ("zz", velmora::Json::parse (member, velmora::beat_map_nesting_limit));
        texts.lanes = lanes.dump();
    }
    return texts;
}

/** The state's texts with "zz" in the map holding count whole numbers of 20 digits. */
velmora::test::StateTexts longNumbersInTheMap (std::size_t count)
{
    return withKept (velmora::test::long_numbers_text (count, 20), "");
}

/** The length of the map record the processor's writer makes of the map a chunk holds. */
std::size_t writtenMapRecord (const Bytes& chunk)
{
    vm_app::StateEncoder encoder;
    const auto written = vm_app::writeSongContainer (vm_app::readSongContainer (songPart (chunk)), {}, encoder);
    return velmora::gunzip (recordsOf (written)[0], std::size_t (1) << 30).size();
}

} // namespace

TEST_F (HostState, EveryStateAcceptedFetchesAndSavesAsOneThatReadsBack)
{
    // Hostile states at the edges of the nesting limit (where a record sits in a file) and of what
    // a record may unpack to (as the writer spells the kept members again): one accepted was
    // fetched as a state the processor refuses, or saved as a file no reader opens.
    struct Case
    {
        std::string name;
        velmora::test::StateTexts texts;
    };
    std::vector<Case> cases;
    for (const char* place : { "the evidence", "the lanes", "a lane" })
        for (std::size_t depth = 58; depth <= 64; ++depth)
            cases.push_back ({ std::string (place) + " nested " + std::to_string (depth), nestedIn (place, depth) });
    // 20-digit numbers take 21 bytes a number as read and 22 as written: the first count past the
    // edge is within the limit as read.
    const auto one = writtenMapRecord (velmora::test::state_chunk (longNumbersInTheMap (1)));
    const auto edge = (vm_app::stateRecordLimit - one) / 22 + 1;
    cases.push_back ({ "numbers written to the limit", longNumbersInTheMap (edge) });
    cases.push_back ({ "numbers written past the limit", longNumbersInTheMap (edge + 1) });
    cases.push_back ({ "zeros", withKept (velmora::test::zeros_text (100'000), velmora::test::zeros_text (100'000)) });
    cases.push_back ({ "the same names everywhere", withKept (velmora::test::repeated_names_text (50, 200, 16),
                                                               velmora::test::repeated_names_text (50, 200, 16)) });

    int accepted = 0;
    int refused = 0;
    const auto file = folder.path() / "saved.velmora";
    for (const auto& c : cases)
    {
        auto& p = make (true);
        install (p);
        const auto before = p.currentSong().first;
        const auto chunk = velmora::test::state_chunk (c.texts);
        give (p, chunk);
        ASSERT_TRUE (pump_until ([&] { return ! p.openError().empty() || p.currentSong().first != before; })) << c.name;
        if (! p.openError().empty())
        {
            ++refused;
            continue;
        }
        ++accepted;
        const auto shown = p.currentSong().first->map;
        const auto fetched = stateOf (p);
        std::string again;
        EXPECT_NO_THROW (again = velmora::beat_map_to_text (vm_app::readSongContainer (songPart (fetched)))) << c.name;
        EXPECT_TRUE (again == velmora::beat_map_to_text (*shown)) << c.name;
        EXPECT_NO_THROW ({
            velmora::save_beat_map (*shown, file, false);
            EXPECT_TRUE (velmora::check_beat_map (velmora::read_beat_map_file (file)).empty()) << c.name;
        }) << c.name;
    }
    // Both sides of every edge were reached.
    EXPECT_GE (accepted, 12);
    EXPECT_GE (refused, 4);
}

TEST_F (HostState, TheHostsCallOnlyTakesTheBytesAndNeverTellsTheHostFromWithin)
{
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "The heap of one thread is counted only where the program's allocator is replaced.";
    // What the host's thread holds is counted, not timed: a state that unpacks to hundreds of
    // MiB, refused or accepted, once cost that thread 1 to 2.6 s and the memory of its reading.
    auto other = velmora::test::state_map (5);
    other.doc.docId = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
    const auto plain = velmora::test::state_texts (velmora::test::state_map());
    const auto room = velmora::test::zeros_within (velmora::beat_map_read_budget - velmora::test::tree_charge (plain.map)
                                                   - velmora::test::tree_charge (plain.evidence)
                                                   - velmora::test::tree_charge (plain.lanes));
    const auto zeros = velmora::test::zeros_text (1'000'000);
    const struct
    {
        const char* name;
        Bytes chunk;
        std::string docId; ///< of the song installed in the end; empty: refused
    } cases[] = {
        { "a state past the budget", velmora::test::state_chunk (withKept (velmora::test::zeros_text (2 * room), "")), "" },
        { "another song", chunkOf (other, "/elsewhere/song.wav"), other.doc.docId },
        { "another song with zeros", velmora::test::state_chunk ([&] {
              auto texts = velmora::test::state_texts (other);
              texts.map = velmora::test::with_member (texts.map, "zz", zeros);
              return texts;
          }()),
          other.doc.docId },
    };
    struct Told final : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
    };
    for (const auto& c : cases)
    {
        auto& p = make (true);
        install (p);
        const auto before = p.currentSong().first->map->doc.docId;
        holdJobs (p);
        Told told;
        p.addListener (&told);
        std::int64_t held = 0;
        {
            const velmora::test::OwnHeapCount heap;
            give (p, c.chunk);
            held = heap.most();
        }
        EXPECT_EQ (told.changes, 0) << c.name;
        EXPECT_LT (held, static_cast<std::int64_t> (3 * c.chunk.size() + (64 << 10))) << c.name;

        // Read on a job, held here: the host gets its own bytes back and the open song stays.
        (void) pump_until ([] { return false; }, 20);
        EXPECT_EQ (stateOf (p), c.chunk) << c.name;
        EXPECT_EQ (p.currentSong().first->map->doc.docId, before) << c.name;
        EXPECT_TRUE (p.openError().empty()) << c.name;

        open();
        if (c.docId.empty())
            EXPECT_TRUE (pump_until ([&] { return ! p.openError().empty(); })) << c.name;
        else
            EXPECT_TRUE (pump_until ([&] { return p.currentSong().first->map->doc.docId == c.docId; })) << c.name << p.openError();
        p.removeListener (&told);
    }
}
