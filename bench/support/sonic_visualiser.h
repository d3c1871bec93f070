#pragma once

// Sonic Visualiser (Debian's sonic-visualiser) as the benchmarks run it beside Velmora: on a
// home folder of its own whose settings answer its first-run question (no network), so that it
// loads the song instead of waiting on that question.

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace velmora::bench
{

/** The version `sonic-visualiser --version` writes (on its error output), which names its
    first-run setting; empty when none is found. The output goes to a file in scratch. */
inline std::string sonic_visualiser_version (const std::filesystem::path& program, const std::filesystem::path& scratch)
{
    const auto out = scratch / "sv-version.txt";
    const std::string command = "'" + program.string() + "' --version >'" + out.string() + "' 2>&1";
    if (std::system (command.c_str()) != 0)
        return {};
    std::ifstream in (out);
    std::string word;
    while (in >> word)
        if (std::isdigit (static_cast<unsigned char> (word.front())) != 0 && word.find ('.') != std::string::npos)
            return word;
    return {};
}

/** Makes home Sonic Visualiser's home folder with its first-run question answered, and gives
    the environment that points it there; nothing when the program names no version to answer
    the question of. */
inline std::optional<std::vector<std::string>> sonic_visualiser_home (const std::filesystem::path& program,
                                                                      const std::filesystem::path& home)
{
    const auto settings = home / ".config" / "sonic-visualiser";
    std::filesystem::create_directories (settings);
    const auto version = sonic_visualiser_version (program, home);
    if (version.empty())
        return std::nullopt;
    std::ofstream (settings / "Sonic Visualiser.conf") << "[Preferences]\nnetwork-permission-" << version << "=false\n";
    return std::vector<std::string> { "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string() };
}

} // namespace velmora::bench
