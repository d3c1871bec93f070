// velmora-edit: a developer tool that drives editing without the application. It reads the
// beat map MAP, applies the commands of COMMANDS.jsonl (one JSON command a line; blank lines
// are skipped) one after the other through an edit history, prints for each line its number
// and the undo label, or "refused: " and the sentence, and writes the history's snapshot for
// saving to OUT. Exit status: 0 when OUT was written (refused lines included), 1 when MAP or
// COMMANDS.jsonl cannot be read or OUT cannot be written, 2 for a wrong command line.

#include "core/document/beat_map_file.h"
#include "core/document/schema_error.h"
#include "core/editing/command_reader.h"
#include "core/editing/edit_history.h"
#include "core/files/files.h"
#include "core/json/json_error.h"
#include "tools/tool_texts.h"

#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

namespace
{

constexpr int exit_unreadable = 1;
constexpr int exit_usage = 2;
// Commands nest little; a structure's sections are the deepest part.
constexpr std::uint64_t command_nesting_limit = 16;

const char* const usage = "usage: velmora-edit MAP COMMANDS.jsonl OUT\n"
                          "Applies the JSON commands of COMMANDS.jsonl, one a line, to the beat map MAP, prints each line's\n"
                          "number and its undo label or why it was refused, and writes the edited map to OUT.\n"
                          "Ends with 0 when OUT was written (refused lines included), 1 when MAP or COMMANDS.jsonl cannot be\n"
                          "read or OUT cannot be written, and 2 for a wrong command line.\n";

// The label of the applied edit, or "refused: " and the sentence.
std::string run_line (velmora::EditHistory& history, std::string_view line)
{
    velmora::Command command;
    try
    {
        command = velmora::command_from_json (velmora::Json::parse (line, command_nesting_limit));
    }
    catch (const velmora::JsonError& e)
    {
        return "refused: The line is not valid JSON: " + velmora::json_fault_words (e) + ".";
    }
    catch (const velmora::SchemaError& e)
    {
        return "refused: " + std::string (e.what());
    }
    const auto outcome = history.apply (command, false);
    return outcome.applied ? outcome.label : "refused: " + outcome.refusal;
}

void run_lines (velmora::EditHistory& history, std::string_view text)
{
    std::uint64_t number = 0;
    while (! text.empty())
    {
        const auto end = text.find ('\n');
        std::string_view line = text.substr (0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr (end + 1);
        ++number;
        if (! line.empty() && line.back() == '\r')
            line.remove_suffix (1);
        if (line.find_first_not_of (" \t") == std::string_view::npos)
            continue;
        std::cout << number << ": " << run_line (history, line) << "\n";
    }
}

} // namespace

int main (int argc, char** argv)
{
    if (const bool asked = velmora_tools::asks_for_usage (argc, argv); asked || argc != 4)
        return velmora_tools::print_usage (usage, asked, exit_usage);

    const std::string map_path = argv[1];
    const std::string commands_path = argv[2];
    const std::string out_path = argv[3];
    // Which file the failure concerns; a file error's sentence names the file itself.
    const std::string* stage = &map_path;
    try
    {
        velmora::EditHistory history (200);
        history.reset (std::make_shared<const velmora::BeatMap> (velmora::read_beat_map_file (map_path)));
        stage = &commands_path;
        const auto bytes = velmora::read_file (commands_path);
        run_lines (history, std::string_view (reinterpret_cast<const char*> (bytes.data()), bytes.size()));
        stage = &out_path;
        velmora::save_beat_map (*history.snapshot_for_save(), out_path, false);
        return 0;
    }
    catch (const velmora::FileError& e)
    {
        std::cerr << "velmora-edit: " << e.what() << "\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmora-edit: " << *stage << ": " << velmora_tools::failure_words (e) << "\n";
    }
    return exit_unreadable;
}
