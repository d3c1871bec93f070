#pragma once

// The settings file on disk and the property set that holds its keys while the program runs.
// The standalone program, every plug-in instance and the user's own hands share the file: each
// program reads it at its start, and every save writes the keys this program changed on top of
// what the file holds at that moment, under a lock that every program of ours takes, so that no
// change made elsewhere is lost.

#include "core/files/files.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace vm_app
{

class SettingsFile
{
public:
    /** How the file is read: velmora::read_regular_file, which tests replace. */
    using Reader = std::function<velmora::RegularFileRead (const std::filesystem::path&, std::size_t limit)>;

    /** Reads the file at path into the set (see readSettingsText), never waiting on what stands
        there. A file that is missing, damaged or larger than settingsLargestText gives an empty
        set and the next save replaces it. One that is there but cannot be read gives an empty
        set and is left as it is (see problem). Anything that is no regular file (a folder, a
        named pipe, a device) is never read or written: the settings live in the set for this
        run only. */
    explicit SettingsFile (std::filesystem::path path, Reader reader = velmora::read_regular_file);

    /** One sentence for the user when the file could not be used at the start, else empty. */
    [[nodiscard]] const std::string& problem() const noexcept { return startProblem; }
    /** Whether the settings are kept for this run only: saving then writes nothing. */
    [[nodiscard]] bool keptForTheRun() const noexcept { return forTheRun; }

    /** Takes the set as it is now as what this program's settings stand for: a save writes only
        the keys changed since, and those the file does not hold. */
    void markUnchanged();

    /** Under the lock beside the file (lockPath): reads the file as it is now, sets on it the
        keys of the set that changed since the last save (or markUnchanged) and those it lacks,
        and writes it through a temporary file beside it, making its folder first. A file that
        cannot be read or is no regular file is never written. May run on any thread; saves
        overlap one after the other. Does nothing when the settings are kept for the run.
        Throws velmora::FileError with one sentence naming what went wrong, and whatever the
        reader throws; the file is then as it was. */
    void save();

    /** The keys and values; changed only under its lock when a save may be running. */
    [[nodiscard]] juce::PropertySet& values() noexcept { return properties; }
    [[nodiscard]] const juce::PropertySet& values() const noexcept { return properties; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return file; }
    /** The file whose advisory lock every save of every program holds: the path with ".lock". */
    [[nodiscard]] std::filesystem::path lockPath() const;

    /** Replaces how the file is read; tests make it fail. */
    void setReader (Reader replacement);

    /** How long a save waits for another program's save to end before it fails. */
    static constexpr std::chrono::milliseconds lockPatience { 10000 };

private:
    std::filesystem::path file;
    Reader reader;
    juce::PropertySet properties;
    juce::StringPairArray unchanged { false }; ///< the set as last saved or marked; under saving
    std::mutex saving;
    std::string startProblem;
    bool forTheRun = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};

} // namespace vm_app
