#pragma once

// What the analysis tests share: a temporary folder, the generated test models under the real
// models' file names, the program's own ONNX Runtime (loaded from beside the test program, as
// vm-worker loads it), requests and a recorder of progress events.

#include "tests/support/temp_folder.h"
#include "worker/analysis/analyze.h"
#include "worker/inference/onnx_runtime_loader.h"
#include "worker/protocol/protocol_errors.h"

#include "tests/worker/onnx_runtime_required.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace analysis_test
{

using velmora::test::TempFolder;

/** The folder holding beat_this-final0.onnx, beat_this-small0.onnx and fireredvad_aed_fbank.onnx,
    made from the generated test models. */
inline std::filesystem::path test_models()
{
    return VELMORA_WORKER_TEST_MODELS;
}

inline std::string read_text (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

inline void write_text (const std::filesystem::path& path, const std::string& text)
{
    std::ofstream (path, std::ios::binary) << text;
}

/** A request of the analysis client's kind for the song, in cache mode under `cache_root`,
    with the test models. */
inline vm_worker::Request cache_request (const std::filesystem::path& song, const std::filesystem::path& cache_root)
{
    vm_worker::Request request;
    request.requestId = "test";
    request.in = song;
    request.cacheRoot = cache_root;
    request.model = "full";
    request.threads = 2;
    request.modelDir = test_models();
    return request;
}

/** Keeps every progress event of an analysis; safe from the view threads. */
class ProgressRecorder
{
public:
    [[nodiscard]] vm_worker::AnalysisProgress callback()
    {
        return [this] (std::string_view stage, int percent) {
            const std::lock_guard<std::mutex> guard (lock);
            events.emplace_back (std::string (stage), percent);
        };
    }

    /** The stages in order, each once for every run of equal stages ("infer" 0, 33, 66, 100 is
        one "infer"). */
    [[nodiscard]] std::vector<std::string> stages() const
    {
        std::vector<std::string> names;
        for (const auto& [stage, percent] : events)
            if (names.empty() || names.back() != stage)
                names.push_back (stage);
        return names;
    }

    [[nodiscard]] bool saw (const std::string& stage) const
    {
        for (const auto& event : events)
            if (event.first == stage)
                return true;
        return false;
    }

    std::vector<std::pair<std::string, int>> events;

private:
    std::mutex lock;
};

/** The failure of an analysis that must fail: its code and sentence. */
inline std::pair<std::string, std::string> analysis_failure (const vm_worker::Request& request)
{
    try
    {
        (void) vm_worker::analyze (request, [] (std::string_view, int) {});
    }
    catch (const vm_worker::AnalysisError& e)
    {
        return { e.code(), e.what() };
    }
    catch (const std::exception& e)
    {
        return { "not an AnalysisError", e.what() };
    }
    return { "no failure", "" };
}

} // namespace analysis_test

