// The decoder on real music: two songs from Debian's free-music package
// fretsonfire-songs-muldjord (scripts/real-song converts them with sox), each once (about 3.5
// minutes) and repeated to 30 and to 120 minutes. Each is analysed by vm-worker with three
// views (the generated test models, whose beat evidence follows the loudness of the song's
// bands, so the decoder's regrid step and relevel pass have real work), then decoded by
// velmora-decode. Prints, per length, velmora-decode's time (the fastest of a few runs) on all
// cores and on one (under taskset), its peak memory, the number of beat-stage decodes one
// analysis makes (counted at the candidate sort every beat decode runs once), and the ratios
// of the longer songs' times to the single song's, and of their memory, beside their aims.
// Beside them, the relevel pass of one decode on one thread and on all: the tries it made (a
// try made ahead on a spare thread is thrown away when an edit before it is kept), the edits
// kept, and its wall and CPU time (the fastest of a few alternated runs).
//
//   bench_real_decode [OLD_DECODE]      (TMPDIR names where the songs are written; default /tmp)
//
// With OLD_DECODE (another build of velmora-decode), each folder is also decoded by it: its
// time is printed beside, and the two maps are compared byte for byte apart from the
// document's random ids and time. Skipped with a line when the songs are not installed.

#include "bench/support/run_program.h"
#include "core/decoder/analysis_params.h"
#include "core/decoder/cached_analysis.h"
#include "core/decoder/decode_full.h"
#include "core/decoder/relevel_pass.h"
#include "core/editing/tempo_command.h"
#include "core/beats/beat_candidates.h"
#include "core/platform/cpu_cores.h"
#include "core/version/version.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace
{
std::atomic<std::int64_t> beat_decodes { 0 };

// The relevel pass of the last decode: its tries (tempo edits), its wall and its CPU time.
std::atomic<bool> in_relevel { false };
std::atomic<std::int64_t> relevel_tries { 0 };
double relevel_wall = 0.0;
double relevel_cpu = 0.0;

double process_cpu_seconds()
{
    timespec t {};
    ::clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}
} // namespace

// Linked in place of velmora::sort_candidates (see CMakeLists.txt): counts, then sorts. The
// linker names both by the function's mangled name, so they are declared without mangling;
// the calling convention is the C++ function's own.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" velmora::BeatCandidates __real__ZN7velmora15sort_candidatesERKNS_14BeatCandidatesE (const velmora::BeatCandidates&);
extern "C" velmora::BeatCandidates __wrap__ZN7velmora15sort_candidatesERKNS_14BeatCandidatesE (
    const velmora::BeatCandidates& candidates)
{
    ++beat_decodes;
    return __real__ZN7velmora15sort_candidatesERKNS_14BeatCandidatesE (candidates);
}

// The relevel pass and its tempo edits are wrapped the same way, to count and time them.
extern "C" velmora::TempoOutcome __real__ZN7velmora18apply_tempo_changeERKNS_7BeatMapERKNS_11TempoChangeEPKNS_16BeatSearchRecordE (
    const velmora::BeatMap&, const velmora::TempoChange&, const velmora::BeatSearchRecord*);
extern "C" velmora::TempoOutcome __wrap__ZN7velmora18apply_tempo_changeERKNS_7BeatMapERKNS_11TempoChangeEPKNS_16BeatSearchRecordE (
    const velmora::BeatMap& map, const velmora::TempoChange& change, const velmora::BeatSearchRecord* earlier)
{
    if (in_relevel.load())
        ++relevel_tries;
    return __real__ZN7velmora18apply_tempo_changeERKNS_7BeatMapERKNS_11TempoChangeEPKNS_16BeatSearchRecordE (map, change, earlier);
}

extern "C" velmora::BeatMap __real__ZN7velmora11relevel_mapERKNS_7BeatMapERKNS_13DecoderParamsERNS_13RelevelReportERKSt8functionIFvvEEPKNS_16BeatSearchRecordEj (
    const velmora::BeatMap&, const velmora::DecoderParams&, velmora::RelevelReport&, const std::function<void()>&,
    const velmora::BeatSearchRecord*, unsigned);
extern "C" velmora::BeatMap __wrap__ZN7velmora11relevel_mapERKNS_7BeatMapERKNS_13DecoderParamsERNS_13RelevelReportERKSt8functionIFvvEEPKNS_16BeatSearchRecordEj (
    const velmora::BeatMap& map, const velmora::DecoderParams& params, velmora::RelevelReport& report,
    const std::function<void()>& cancel, const velmora::BeatSearchRecord* earlier, unsigned threads)
{
    relevel_tries = 0;
    in_relevel = true;
    const auto cpu = process_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    auto result = __real__ZN7velmora11relevel_mapERKNS_7BeatMapERKNS_13DecoderParamsERNS_13RelevelReportERKSt8functionIFvvEEPKNS_16BeatSearchRecordEj (
        map, params, report, cancel, earlier, threads);
    relevel_wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    relevel_cpu = process_cpu_seconds() - cpu;
    in_relevel = false;
    return result;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace
{

using velmora::bench::last_line;

/** The exit status and wall time of a run, with no look at its memory, which would add to the time. */
std::pair<int, double> run_program (const std::vector<std::string>& command, const std::string& input,
                                    const std::filesystem::path& out)
{
    const auto run = velmora::bench::run_program (command, input, out, false);
    return { run.status, run.wall_seconds };
}

std::string read_text (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** A map's text without the document's random ids and modification time. */
std::string without_identity (const std::string& text)
{
    static const std::regex identity ("\"(docId|revisionId|modified)\": *\"[^\"]*\"");
    return std::regex_replace (text, identity, "\"\":\"\"");
}

/** Writes the song repeated to `minutes` (0: once) and analyses it cold; returns the folder.
    The WAV is removed again: the 120-minute one takes 1.3 GB. */
std::filesystem::path analyse (const std::filesystem::path& work, const std::string& song, int minutes)
{
    const auto name = song + "-" + std::to_string (minutes);
    const auto wav = work / (name + ".wav");
    const auto [made, made_seconds] = run_program ({ VELMORA_BENCH_REAL_SONG, wav.string(), std::to_string (minutes), song },
                                                   {}, work / "real-song.txt");
    (void) made_seconds;
    if (made != 0)
        throw std::runtime_error ("scripts/real-song failed for " + name);
    const nlohmann::json request = { { "protocol", 1 },         { "cmd", "analyze" },
                                     { "requestId", "bench" },  { "in", wav.string() },
                                     { "cacheRoot", (work / "cache").string() }, { "model", "full" },
                                     { "threads", 0 },          { "modelDir", VELMORA_BENCH_MODELS },
                                     { "views", 3 } };
    const auto events = work / "events.jsonl";
    const auto [status, seconds] = run_program ({ VELMORA_BENCH_WORKER, "run" }, request.dump() + "\n", events);
    std::filesystem::remove (wav);
    const auto done = nlohmann::json::parse (last_line (events));
    if (status != 0 || done.value ("ev", "") != "done")
        throw std::runtime_error ("vm-worker failed: " + done.dump());
    std::printf ("  %s: analysed in %.1f s\n", name.c_str(), seconds);
    return done.at ("cacheDir").get<std::string>();
}

/** The command that runs a velmora-decode build on the folder, on all cores or only on the first. */
std::vector<std::string> decode_command (const std::string& program, const std::filesystem::path& folder,
                                         const std::filesystem::path& map, bool one_core)
{
    std::vector<std::string> command;
    if (one_core)
        command = { "/usr/bin/taskset", "-c", "0" };
    command.insert (command.end(), { program, folder.string(), map.string() });
    return command;
}

/** The peak memory of one run of a velmora-decode build on the folder, in bytes. */
double decode_peak_bytes (const std::string& program, const std::filesystem::path& folder, const std::filesystem::path& map)
{
    const auto run = velmora::bench::run_program (decode_command (program, folder, map, false), {}, map.string() + ".txt", true);
    if (run.status != 0)
        throw std::runtime_error (program + " could not decode " + folder.string());
    return run.peak_bytes;
}

/** The fastest of `runs` runs of a velmora-decode build on the folder, in seconds. */
double decode_seconds (const std::string& program, const std::filesystem::path& folder, const std::filesystem::path& map,
                       int runs, bool one_core = false)
{
    double best = 1e300;
    for (int run = 0; run < runs; ++run)
    {
        const auto [status, seconds] = run_program (decode_command (program, folder, map, one_core), {}, map.string() + ".txt");
        if (status != 0)
            throw std::runtime_error (program + " could not decode " + folder.string());
        best = std::min (best, seconds);
    }
    return best;
}

/** The beat decodes one decode of the folder makes, as velmora-decode makes it. */
std::int64_t count_beat_decodes (const std::filesystem::path& folder, double& length)
{
    const auto analysis = velmora::read_cached_analysis (folder, false);
    length = analysis.manifest.find ("durationSec")->as_double();
    velmora::DecodeIdentity identity;
    identity.engineName = std::string (velmora::engine_name);
    const auto before = beat_decodes.load();
    (void) velmora::decode_full (analysis, {}, velmora::params_for_analysis (analysis.manifest), identity, true, {}, {},
                                 static_cast<unsigned> (std::max (1, velmora::physical_core_count())));
    return beat_decodes.load() - before;
}

/** One run of the relevel pass, as a decode of the folder makes it on `threads` threads. */
struct RelevelRun
{
    std::int64_t tries = 0;
    std::int64_t kept = 0; ///< edits taken into the map
    double wall = 0.0;     ///< seconds
    double cpu = 0.0;      ///< seconds, of every thread
};

RelevelRun relevel_run (const velmora::CachedAnalysis& analysis, unsigned threads)
{
    velmora::DecodeIdentity identity;
    identity.engineName = std::string (velmora::engine_name);
    const auto result = velmora::decode_full (analysis, {}, velmora::params_for_analysis (analysis.manifest), identity,
                                              true, {}, {}, threads);
    RelevelRun run;
    run.tries = relevel_tries.load();
    run.wall = relevel_wall;
    run.cpu = relevel_cpu;
    if (result.relevel.has_value())
        run.kept = std::count_if (result.relevel->steps.begin(), result.relevel->steps.end(),
                                  [] (const auto& step) { return step.applied; });
    return run;
}

/** The relevel pass on one thread and on all, each the fastest of `runs`, alternated, as the
    machine may be shared. */
std::string relevel_figures (const std::filesystem::path& folder, int runs)
{
    const auto analysis = velmora::read_cached_analysis (folder, false);
    const auto all = static_cast<unsigned> (std::max (1, velmora::physical_core_count()));
    RelevelRun one_best, all_best;
    one_best.wall = all_best.wall = 1e300;
    for (int k = 0; k < runs; ++k)
        for (const unsigned threads : { 1u, all })
        {
            const auto run = relevel_run (analysis, threads);
            auto& best = threads == 1 ? one_best : all_best;
            if (run.wall < best.wall)
                best = run;
        }
    char line[256];
    std::snprintf (line, sizeof line,
                   "    relevel pass: one thread %lld tries, %lld kept, %.3f s (CPU %.3f s); "
                   "%u threads %lld tries (%lld thrown away), %.3f s (CPU %.3f s)",
                   static_cast<long long> (one_best.tries), static_cast<long long> (one_best.kept), one_best.wall,
                   one_best.cpu, all, static_cast<long long> (all_best.tries),
                   static_cast<long long> (all_best.tries - one_best.tries), all_best.wall, all_best.cpu);
    return line;
}

struct Figures
{
    double seconds = 0.0;
    double old_seconds = 0.0;
    double one_core = 0.0;     ///< seconds, on the first core only
    double old_one_core = 0.0;
    double peak = 0.0;         ///< bytes
    double old_peak = 0.0;
    double length = 0.0; ///< the song's, seconds
    std::int64_t decodes = 0;
};

Figures measure (const std::filesystem::path& work, const std::string& song, int minutes,
                 const std::optional<std::string>& old_decode, bool& all_same)
{
    const auto folder = analyse (work, song, minutes);
    const int runs = minutes == 0 ? 5 : 3;
    Figures f;
    const auto map = work / "new.velmora";
    f.seconds = decode_seconds (VELMORA_BENCH_DECODE, folder, map, runs);
    f.one_core = decode_seconds (VELMORA_BENCH_DECODE, folder, map, runs, true);
    f.peak = decode_peak_bytes (VELMORA_BENCH_DECODE, folder, map);
    f.decodes = count_beat_decodes (folder, f.length);
    std::string line = "  " + song + " " + (minutes == 0 ? std::string ("once") : std::to_string (minutes) + " min") + ": "
                       + std::to_string (f.decodes) + " beat decodes, velmora-decode ";
    char number[64];
    std::snprintf (number, sizeof number, "%.3f s (one core %.3f s, %.0f MB)", f.seconds, f.one_core, f.peak / 1e6);
    line += number;
    if (old_decode)
    {
        const auto old_map = work / "old.velmora";
        f.old_one_core = decode_seconds (*old_decode, folder, old_map, runs, true);
        f.old_peak = decode_peak_bytes (*old_decode, folder, old_map);
        f.old_seconds = decode_seconds (*old_decode, folder, old_map, runs);
        const bool same = without_identity (read_text (map)) == without_identity (read_text (old_map));
        all_same = all_same && same;
        std::snprintf (number, sizeof number, "; the old build %.3f s (%.1fx; one core %.3f s, %.0f MB)", f.old_seconds,
                       f.old_seconds / f.seconds, f.old_one_core, f.old_peak / 1e6);
        line += number;
        line += same ? ", the same map" : ", A DIFFERENT MAP";
    }
    std::printf ("%s\n%s\n", line.c_str(), relevel_figures (folder, runs).c_str());
    std::filesystem::remove_all (work / "cache");
    return f;
}

} // namespace

int main (int argc, char** argv)
{
    std::setvbuf (stdout, nullptr, _IOLBF, 0); // each line as it comes: a run takes minutes
    try
    {
        if (! std::filesystem::exists ("/usr/share/games/fretsonfire/data/songs/muldjord"))
        {
            std::printf ("bench_real_decode: skipped, the songs are not installed (apt-get install fretsonfire-songs-muldjord)\n");
            return 0;
        }
        const std::optional<std::string> old_decode = argc > 1 ? std::optional<std::string> (argv[1]) : std::nullopt;
        // The 120-minute WAV takes 1.3 GB while it is analysed: TMPDIR may name a roomier place.
        const char* tmp = std::getenv ("TMPDIR");
        std::string name = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/velmora-bench-real-decode-XXXXXX";
        if (::mkdtemp (name.data()) == nullptr)
            throw std::runtime_error ("no temporary folder");
        const std::filesystem::path work = name;
        std::printf ("velmora-decode on %d threads (one per physical core)\n", std::max (1, velmora::physical_core_count()));

        bool all_same = true;
        for (const char* song : { "internal_degeneration", "armygeddon" })
        {
            std::printf ("%s:\n", song);
            const auto once = measure (work, song, 0, old_decode, all_same);
            const auto thirty = measure (work, song, 30, old_decode, all_same);
            const auto long_one = measure (work, song, 120, old_decode, all_same);
            // The aim allows 10x for 8.5x the length: the same rate of growth for the length at hand.
            const double length = thirty.length / once.length;
            std::printf ("  30 minutes over once: %.1fx the time for %.1fx the length (aim: at most %.1fx)",
                         thirty.seconds / once.seconds, length, 10.0 / 8.5 * length);
            if (old_decode)
                std::printf ("; the old build %.1fx", thirty.old_seconds / once.old_seconds);
            std::printf ("\n  120 minutes over once: %.1fx the time for %.1fx the length", long_one.seconds / once.seconds,
                         long_one.length / once.length);
            if (old_decode)
                std::printf ("; the old build %.1fx", long_one.old_seconds / once.old_seconds);
            std::printf ("\n  on one core: 30 minutes over once %.1fx (aim: at most %.1fx), 120 minutes over once %.1fx",
                         thirty.one_core / once.one_core, 10.0 / 8.5 * length, long_one.one_core / once.one_core);
            if (old_decode)
                std::printf ("; the old build %.1fx and %.1fx", thirty.old_one_core / once.old_one_core,
                             long_one.old_one_core / once.old_one_core);
            // Per minute of song: the 120-minute decode may take at most 1.5 times the single song's.
            const double per_minute = (long_one.one_core / long_one.length) / (once.one_core / once.length);
            std::printf ("\n  on one core, time per minute at 120 minutes over once: %.2fx (aim: at most 1.5x)\n", per_minute);
            std::printf ("  memory at 120 minutes: %.0f MB", long_one.peak / 1e6);
            if (old_decode)
                std::printf (", %.2fx the old build's %.0f MB (aim: at most 2x)", long_one.peak / long_one.old_peak,
                             long_one.old_peak / 1e6);
            std::printf ("\n");
        }
        if (old_decode)
            std::printf ("%s\n", all_same ? "every map is the same as the old build's" : "SOME MAPS DIFFER FROM THE OLD BUILD'S");
        std::filesystem::remove_all (work);
        return all_same ? 0 : 1;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "bench_real_decode: %s\n", e.what());
        return 1;
    }
}
