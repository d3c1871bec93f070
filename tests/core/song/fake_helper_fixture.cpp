/*
 * Writes the two files a scripted helper needs, reads back the request it kept, and builds done
 * events for its script.
 */
#include "fake_helper.h"

#include <fstream>
#include <iterator>

namespace song_test
{

FakeHelper::FakeHelper (const std::filesystem::path& folder, const std::vector<std::string>& lines)
    : program (folder / "fake-vm-worker"), script (folder / "helper-script.txt")
{
    {
        std::ofstream out (script);
        for (const auto& line : lines)
            out << line << "\n";
    }
    {
        // exec keeps the process id, so the staging names the script makes are the helper's own.
        std::ofstream out (program);
        // The client's own arguments come first and the script path last, which gives the fake
        // helper "run" and its script; the single quotes keep a path with spaces whole.
        out << "#!/bin/sh\nexec '" << VELMORA_FAKE_HELPER << "' \"$@\" '" << script.string() << "'\n";
    }
    std::filesystem::permissions (program, std::filesystem::perms::owner_all);
}

std::string FakeHelper::request() const
{
    std::ifstream in (script.string() + ".request");
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

std::string done_line (const std::filesystem::path& folder, const std::string& more)
{
    // The path goes in without JSON escaping, so folder may hold no quotes or backslashes.
    return R"({"ev": "done", "cacheDir": ")" + folder.string() + "\"" + (more.empty() ? "" : ", " + more) + "}";
}

} // namespace song_test
