/*
 * Hands a CSV text to Python's csv module, so that tests can check written files with an
 * independent reader. Callers ask python_csv_missing first and skip with its reason;
 * python_csv_rows then writes the text to a temporary file, runs a script on it and turns the JSON
 * it prints into rows of cells.
 */
#include "csv_second_reader.h"

#include "core/json/json.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velmora::test
{

namespace
{
    constexpr const char* python = "/usr/bin/python3";
} // namespace

std::string python_csv_missing()
{
    if (! std::filesystem::exists (python))
        return std::string (python) + " is not installed (scripts/setup installs python3).";
    return {};
}

std::vector<std::vector<std::string>> python_csv_rows (const std::string& text, char separator)
{
    TempFolder folder ("velmora-csv");
    const auto file = folder.path() / "file.csv";
    {
        // Binary mode keeps line ends and a byte order mark as given, and the inner scope closes
        // the file before Python opens it.
        std::ofstream out (file, std::ios::binary);
        out << text;
    }
    // Any character other than ';' and tab is passed on as a comma.
    const char* name = separator == ';' ? "semicolon" : (separator == '\t' ? "tab" : "comma");
    const CommandOutput run = run_command (std::string (python) + " " + shell_quoted (VELMORA_CSV_ROWS_SCRIPT) + " "
                                           + shell_quoted (file) + " " + name);
    EXPECT_EQ (run.status, 0) << "Python's csv module could not read the file";
    std::vector<std::vector<std::string>> rows;
    if (run.status != 0)
        return rows;
    const Json parsed = Json::parse (run.output, 65);
    for (const Json& row : parsed.as_list())
    {
        rows.emplace_back();
        for (const Json& field : row.as_list())
            rows.back().push_back (field.as_text());
    }
    return rows;
}

} // namespace velmora::test
