// velmora-json: a developer tool that reads a JSON file with the core's own reader
// and writes it back in the pretty form the beat-map files use.

#include "core/files/files.h"
#include "core/json/json.h"
#include "core/json/json_error.h"
#include "core/text/utf8.h"
#include "core/version/version.h"

#include <iostream>
#include <string>

namespace
{
    constexpr std::uint64_t nesting_limit = 65;

    std::string describe (const velmora::JsonError& e)
    {
        using Code = velmora::JsonError::Code;
        switch (e.code)
        {
            case Code::syntax:
                return e.message + " at line " + std::to_string (e.line) + ", column " + std::to_string (e.column) + ".";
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

    int usage()
    {
        std::cerr << "usage: velmora-json --version | velmora-json FILE\n";
        return 2;
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return usage();

    const std::string arg = argv[1];
    if (arg == "--version")
    {
        std::cout << "libvelmora " << velmora::library_version() << "\n";
        return 0;
    }

    try
    {
        const auto bytes = velmora::read_file (arg);
        const std::string_view text (reinterpret_cast<const char*> (bytes.data()), bytes.size());
        // The reader keeps any byte inside a text, but the writer can only write UTF-8.
        if (! velmora::is_valid_utf8 (text))
        {
            std::cerr << "velmora-json: " << arg << ": The file is not UTF-8 text.\n";
            return 1;
        }
        std::cout << velmora::Json::parse (text, nesting_limit).dump_pretty() << "\n";
        return 0;
    }
    catch (const velmora::JsonError& e)
    {
        std::cerr << "velmora-json: " << arg << ": " << describe (e) << "\n";
    }
    catch (const velmora::FileError& e)
    {
        std::cerr << "velmora-json: " << e.what() << "\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmora-json: " << arg << ": " << e.what() << "\n";
    }
    return 1;
}
