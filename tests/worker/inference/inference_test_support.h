#pragma once

// What the inference tests share: where the generated fixtures are, and the program's own
// ONNX Runtime, loaded once from beside the test program as vm-worker loads it.

#include "worker/inference/onnx_runtime_loader.h"

#include "tests/worker/onnx_runtime_required.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace inference_test
{

inline std::filesystem::path fixture (const std::string& name)
{
    return std::filesystem::path (VELMORA_TEST_FIXTURES) / name;
}

} // namespace inference_test

