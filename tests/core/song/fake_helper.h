#pragma once

// Test support for the helper client: a scripted stand-in for vm-worker (see fake_helper.cpp)
// behind a small start script in a temporary folder, so that options.helperPath names it.

#include "core/song/open_options.h"

#include <filesystem>
#include <string>
#include <vector>

namespace song_test
{

class FakeHelper
{
public:
    /** Writes the start script and the script lines into folder. */
    FakeHelper (const std::filesystem::path& folder, const std::vector<std::string>& script);

    /** The request line the helper received (without its line end); empty before a run. */
    [[nodiscard]] std::string request() const;

    std::filesystem::path program; ///< for options.helperPath
    std::filesystem::path script;
};

/** A done event naming the folder, with further members (JSON text, may be empty) after it. */
[[nodiscard]] std::string done_line (const std::filesystem::path& folder, const std::string& more = {});

} // namespace song_test
