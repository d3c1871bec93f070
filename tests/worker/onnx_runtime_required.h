#pragma once

// Test support: the process-wide ONNX Runtime, loaded once from beside the test program, and a
// guard for tests that run a model.

#include "worker/inference/onnx_runtime_loader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora::test
{

/** Loads the process-wide library once; the problem text, or none when it is ready. */
inline std::optional<std::string> onnx_runtime_problem()
{
    static const std::optional<std::string> problem = [] {
        if (auto loaded = vm_worker::load_onnx_runtime())
            return loaded;
        return vm_worker::onnx_runtime_problem();
    }();
    return problem;
}

} // namespace velmora::test

/** Skips a test when the build found no ONNX Runtime to place beside the programs, and fails
    it when the library is there but cannot be used. */
#define REQUIRE_ONNX_RUNTIME()                                                                \
    do                                                                                        \
    {                                                                                         \
        if (! VELMORA_HAVE_ONNX_RUNTIME)                                                      \
            GTEST_SKIP() << "ONNX Runtime was not installed by scripts/setup.";               \
        const auto problem = velmora::test::onnx_runtime_problem();                           \
        ASSERT_FALSE (problem.has_value()) << *problem;                                       \
    } while (false)
