/*
 * Sets up what an open needs without a real analysis: canned click-track results, options whose
 * cache lies in the temporary folder, and a helper that plays a script. AnalysisRig makes no
 * helper itself, so a test calls script before an open that needs one; a later call replaces the
 * helper and the path in the options for the opens after it.
 */
#include "analysis_rig.h"

#include <system_error>

namespace analysis_test
{

vm_app::AnalysisClient::ThreadStarter run_at_once()
{
    return [] (std::function<void()> procedure)
    {
        procedure();
        // The body has already run, so the client gets a thread that is not joinable.
        return std::thread();
    };
}

vm_app::AnalysisClient::ThreadStarter no_threads()
{
    return [] (std::function<void()>) -> std::thread
    { throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again)); };
}

AnalysisRig::AnalysisRig()
{
    decoder_test::ClickTrack track;
    track.seconds = 8.0;
    decoder_test::put_click_analysis (analysis, track, decoder_test::click_manifest (track), true);
    options = song_test::test_options();
    options.cacheRoot = folder.path() / "cache";
}

std::filesystem::path AnalysisRig::song (const std::string& name) const
{
    const auto path = folder.path() / name;
    song_test::write_test_wav (path);
    return path;
}

void AnalysisRig::script (const std::vector<std::string>& lines)
{
    helper = std::make_unique<song_test::FakeHelper> (folder.path(), lines);
    options.helperPath = helper->program;
}

std::string AnalysisRig::done() const
{
    return song_test::done_line (analysis.folder, R"("published": false)");
}

ProcessorRig::ProcessorRig()
    : helperEnv ("VELMORA_WORKER_EXE", (folder.path() / "fake-vm-worker").c_str()),
      cacheEnv ("VELMORA_CACHE", (folder.path() / "cache").c_str())
{
    // The program must be there when a processor is made, or the real helper would be found.
    script ({});
}

bool ProcessorRig::settle (vm_app::Processor& processor)
{
    // False means the wait ended while the open was still running.
    return velmora::test::pump_until ([&] { return ! processor.opening(); });
}

} // namespace analysis_test
