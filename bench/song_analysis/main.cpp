// Analysing a 4-minute stereo 44.1 kHz click song through the real vm-worker with the generated
// test models, first with an empty cache, then with the analysis in the cache. Prints the
// seconds of each progress stage and of the whole open. Aim: warm under 1 s; cold under the
// helper's own stages plus 1 s.

#include "bench/support/timing.h"
#include "core/song/song_job.h"
#include "tests/support/temp_folder.h"
#include "tests/worker/analysis/test_song.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using velmora::bench::Clock;

struct Stage
{
    std::string text;
    Clock::time_point start;
};

void open_once (const char* title, const std::filesystem::path& audio, const velmora::OpenOptions& options)
{
    std::vector<Stage> stages;
    velmora::SongJob job;
    const auto began = Clock::now();
    const auto song = job.open (audio, options, [&] (const std::string& stage, int) {
        if (stages.empty() || stages.back().text != stage)
            stages.push_back ({ stage, Clock::now() });
    });
    const auto ended = Clock::now();
    std::printf ("%s open (fromCache %s): %.3f s\n", title, song.fromCache ? "true" : "false",
                 std::chrono::duration<double> (ended - began).count());
    for (std::size_t i = 0; i < stages.size(); ++i)
    {
        const auto until = i + 1 < stages.size() ? stages[i + 1].start : ended;
        std::printf ("  %-48s %.3f s\n", stages[i].text.c_str(),
                     std::chrono::duration<double> (until - stages[i].start).count());
    }
}

} // namespace

int main()
{
    const velmora::test::TempFolder folder;
    const auto audio = folder.path() / "song.wav";
    analysis_test::write_song (audio, { 240.0, 44100, 2, 120.0 });
    velmora::OpenOptions options;
    options.helperPath = VELMORA_BENCH_WORKER;
    options.modelsFolder = VELMORA_BENCH_MODELS;
    options.cacheRoot = folder.path() / "cache";
    open_once ("cold", audio, options);
    open_once ("warm", audio, options);
    return 0;
}
