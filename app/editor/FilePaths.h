#pragma once

// Paths between JUCE's files and the processor's UTF-8 paths, for the editor's choosers.

#include <juce_core/juce_core.h>

#include <filesystem>

namespace vm_app
{

/** The file's path; empty for the empty file (a chooser closed without a choice). */
[[nodiscard]] std::filesystem::path pathOfFile (const juce::File& file);
/** The file at the path. */
[[nodiscard]] juce::File fileAtPath (const std::filesystem::path& path);

} // namespace vm_app
