#pragma once

// The settings file on disk and the property set that holds its keys while the program runs.
// The standalone program and the plug-in share the file; each reads it at its start and writes
// its whole set back after every change.

#include <juce_core/juce_core.h>

#include <filesystem>
#include <mutex>

namespace vm_app
{

class SettingsFile
{
public:
    /** Reads the file at path into the set (see readSettingsText). A file that is missing gives
        an empty set; one that cannot be read or is damaged gives an empty set as well, is left as
        it is, and the next save replaces it. */
    explicit SettingsFile (std::filesystem::path path);

    /** Reads the file again, setting the keys it holds and keeping the others; a file that is
        missing, unreadable or damaged leaves the set as it was. Returns whether it was read. */
    bool reload();

    /** Writes the whole set to the file through a temporary file beside it, making its folder
        first. May run on any thread; saves that overlap write one after the other.
        Throws velmora::FileError or std::filesystem::filesystem_error. */
    void save();

    /** The keys and values; changed only under its lock when a save may be running. */
    [[nodiscard]] juce::PropertySet& values() noexcept { return properties; }
    [[nodiscard]] const juce::PropertySet& values() const noexcept { return properties; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return file; }

private:
    std::filesystem::path file;
    juce::PropertySet properties;
    std::mutex saving;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};

} // namespace vm_app
