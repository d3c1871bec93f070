#pragma once

// The settings file on disk and the property set that holds its keys while the program runs.
// The standalone program, every plug-in instance, other versions of Velmora and the user's own
// hands share the file: each program reads it at its start, and every save writes the keys this
// program changed on top of what the file holds at that moment, keeping every other key the file
// holds as it stands, under a lock that every program of ours takes, so that no change made
// elsewhere is lost.

#include "core/files/files.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>

namespace vm_app
{

class SettingsFile
{
public:
    /** How the file is read: velmora::read_regular_file, which tests replace. */
    using Reader = std::function<velmora::RegularFileRead (const std::filesystem::path&, std::size_t limit)>;

    /** Reads the file at path into the set (see readSettingsText), never waiting on what stands
        there. A missing or empty file gives an empty set. A damaged one, or one larger than
        settingsLargestText, gives an empty set and a problem: the next save keeps it beside
        the new one (see save). One that is there but cannot be read gives an empty set and is
        left as it is (see problem). Anything that is no regular file (a folder, a named pipe, a
        device) is never read or written: the settings live in the set for this run only. A
        symbolic link is read and written through. */
    explicit SettingsFile (std::filesystem::path path, Reader reader = velmora::read_regular_file);

    /** One sentence for the user when the file could not be used at the start, else empty. */
    [[nodiscard]] const std::string& problem() const noexcept { return startProblem; }
    /** Whether the settings are kept for this run only: saving then writes nothing. */
    [[nodiscard]] bool keptForTheRun() const noexcept { return forTheRun; }

    /** Sets the key's value in the set, as value's text; a value other than the one held is
        written by the next save, over what the file holds then. Any thread. */
    void setValue (juce::StringRef key, const juce::var& value);
    /** Has the next save write the key's value even though it did not change here: the user
        chose it again, and another program may have written another value meanwhile. */
    void choose (juce::StringRef key);
    /** Takes the set as it is now as what this program's settings stand for: a save writes no
        key until it changes, besides those the file does not hold. */
    void markUnchanged();

    /** Under the lock beside the file (the path with ".lock", beside the file a link finally
        names): reads the file as it is now, sets on it the keys changed or chosen here since the
        last save and those it lacks, keeps every other key it holds as it stands, and writes it
        through a temporary file beside it, making its folder first; a file that would come out
        as it is stays untouched. A damaged file, or one larger than settingsLargestText, is first
        renamed beside itself (".damaged" or ".too-large" after its name, with a number when
        that is taken). A file that cannot be read or is no regular file is never written. May
        run on any thread; saves overlap one after the other. Does nothing when the settings
        are kept for the run. Returns one sentence for the user when it kept a file aside, else
        empty. Throws velmora::FileError with one sentence naming what went wrong, and whatever
        the reader throws; the file is then as it was, and the next save writes the keys this
        one did not; LockHeldError when another program held the lock for all of `patience`. */
    std::string save (std::chrono::milliseconds patience = lockPatience);

    //==============================================================================================
    // Saving on a thread of its own: one saver at a time, whose next save carries every change
    // asked for meanwhile.

    /** Asks for a save of the set as it is when that save starts. True when no saver runs: the
        caller then runs one (nextSave and save in a loop) on a thread of its own, or calls
        saverEnded when it cannot start one. False when a saver runs, which saves once more.
        Never waits for a save. */
    [[nodiscard]] bool askToSave();
    /** For the saver: true, taking the request, while a save is asked for (also once closing has
        begun: a save then still writes when no other program holds the lock); false, when the
        saver has ended. */
    [[nodiscard]] bool nextSave();
    /** For the saver, after a save that failed because another program kept the lock: asks for
        the save again, so that it is tried until the lock is free. Not once closing has begun. */
    void askAgain();
    /** A saver that never started: the next askToSave starts one again. */
    void saverEnded();
    /** Waits at most patience for the saver to end, then stops its wait for the lock, so the
        save in progress fails unless it has the lock already; a save asked for meanwhile still
        runs, without waiting for the lock. When no saver runs, changes that a failed save left
        are tried once more, within what is left of patience. For the owner's close. */
    void finishSaving (std::chrono::milliseconds patience);
    /** For the owner's close, once the saver has ended: when changes could still not be written,
        says so in one sentence on standard error and leaves it in a note beside the file (the
        path with ".unsaved"), which the next start reads into problem() and removes. */
    void tellUnsaved();

    /** The keys and values, for reading (JUCE reads all of them only through a set it may
        change): changed only through setValue, which notes what the next save is to write. */
    [[nodiscard]] juce::PropertySet& values() noexcept { return properties; }
    [[nodiscard]] const juce::PropertySet& values() const noexcept { return properties; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return file; }

    /** Replaces how the file is read; tests make it fail. */
    void setReader (Reader replacement);

    /** How long a save waits for another program's save to end before it fails. */
    static constexpr std::chrono::milliseconds lockPatience { 10000 };
    /** How long the owner's close waits for the save in progress, and those asked for, to end:
        a save takes milliseconds, but another program may hold the lock for up to lockPatience. */
    static constexpr std::chrono::milliseconds closingPatience { 1000 };

private:
    std::string saveOnce (std::chrono::milliseconds patience);
    void takeNote();

    std::filesystem::path file;
    Reader reader;
    juce::PropertySet properties { false };
    juce::StringArray toWrite; ///< keys changed or chosen since the last save; under the set's lock
    std::string keptAside;     ///< what the user is to hear of a file set aside; under saving
    std::mutex saving;
    std::string startProblem;
    bool forTheRun = false;
    std::string lastFailure; ///< why the last save failed, empty after one that went well; under requests

    std::mutex requests;
    std::condition_variable saverGone;
    bool asked = false;
    bool saverRuns = false;
    bool closing = false;
    std::stop_source stopper;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};

} // namespace vm_app
