// velmora-json: a developer tool that reads a JSON file with the core's own reader
// and writes it back in the pretty form the beat-map files use.

#include "core/files/files.h"
#include "core/json/json.h"
#include "core/json/json_error.h"
#include "core/text/utf8.h"
#include "core/version/version.h"
#include "tools/tool_texts.h"

#include <iostream>
#include <string>

namespace
{
    constexpr std::uint64_t nesting_limit = 65;

    // Each sentence stands without the file's name, because main puts that in front.
    std::string describe (const velmora::JsonError& e)
    {
        using Code = velmora::JsonError::Code;
        // There is no default case: a code without a sentence of its own leaves the switch and is
        // answered with the exception's own words below.
        switch (e.code)
        {
            case Code::syntax:
                return "The file is not valid JSON: " + velmora::json_fault_words (e) + ".";
            case Code::constant:
                return "The file holds " + e.detail + ", which JSON cannot hold.";
            case Code::number_range:
                return "The number " + e.detail + " lies beyond the range of a double.";
            case Code::digits:
                return "A whole number of " + e.detail + " digits is longer than this reader takes.";
            case Code::depth:
                return "The file is nested more than 64 levels deep.";
        }
        return e.what();
    }

    constexpr int exit_usage = 2;

    const char* const usage = "usage: velmora-json --version | velmora-json FILE\n"
                              "Reads the JSON file FILE with Velmora's own reader and prints it in the form beat maps are written.\n"
                              "Ends with 0 when it was printed, 1 when FILE cannot be read or written back as it was read\n"
                              "and 2 for a wrong command line.\n";
} // namespace

// Every handler prints one line to standard error and falls through to the final return 1, so
// standard output carries only the version or the finished JSON.
int main (int argc, char** argv)
{
    // The count is settled here, before argv[1] is read; with no argument at all there would be
    // nothing to read there.
    if (const bool asked = velmora_tools::asks_for_usage (argc, argv); asked || argc != 2)
        return velmora_tools::print_usage (usage, asked, exit_usage);

    const std::string arg = argv[1];
    // Compared before any file is opened, so a file of that very name has to be given with a path,
    // as in ./--version.
    if (arg == "--version")
    {
        std::cout << "libvelmora " << velmora::library_version() << "\n";
        return 0;
    }

    try
    {
        const auto bytes = velmora::read_file (arg);
        // Only a view into bytes, which must stay alive until the parse below is done.
        const std::string_view text (reinterpret_cast<const char*> (bytes.data()), bytes.size());
        // The reader keeps any byte inside a text, but the writer can only write UTF-8.
        if (! velmora::is_valid_utf8 (text))
        {
            std::cerr << "velmora-json: " << arg << ": The file is not UTF-8 text.\n";
            return 1;
        }
        // Parsing and formatting both finish before the result is sent out, so a fault in either
        // leaves no partial JSON on standard output.
        std::cout << velmora::Json::parse (text, nesting_limit).dump_pretty() << "\n";
        return 0;
    }
    catch (const velmora::JsonError& e)
    {
        std::cerr << "velmora-json: " << arg << ": " << describe (e) << "\n";
    }
    catch (const velmora::FileError& e)
    {
        // The one handler that does not put the argument in front of the message.
        std::cerr << "velmora-json: " << e.what() << "\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmora-json: " << arg << ": " << velmora_tools::failure_words (e) << "\n";
    }
    return 1;
}
