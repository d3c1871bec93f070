// The lines of a UI script file, read as the program runs them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vm_app
{

/** A script file's lines to run, trimmed, without blank lines and comments; or, when its bytes
    are not text, the end of the sentence that says why (and no lines). */
struct ScriptFileLines
{
    std::vector<std::string> lines;
    std::string problem;
};

/** Reads UTF-8, with or without its byte-order mark, or UTF-16 of either order after its mark.
    A NUL or bytes that are not UTF-8 refuse the whole file, naming the line they are on. */
[[nodiscard]] ScriptFileLines scriptFileLines (std::string_view bytes);

} // namespace vm_app
