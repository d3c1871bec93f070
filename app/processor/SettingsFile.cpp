/*
 * Keeps the settings in memory as text and writes changes back by merging them into what the file
 * holds at that moment. Changed keys gather in toWrite; a save takes them under a lock file and
 * puts them back if it fails. A saver runs while nextSave returns true, and finishSaving waits for
 * it before making a last save of its own. What is still unsaved then goes through tellUnsaved
 * into a note that the next start reads. The saving mutex admits one save at a time, requests
 * guards the saver's flags and lastFailure, and the lock of properties also guards toWrite.
 */
#include "app/processor/SettingsFile.h"

#include "app/processor/SettingsText.h"

#include "core/platform/error_codes.h"
#include "core/platform/paths.h"
#include "core/platform/text_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <system_error>
#include <unordered_map>

#include <fcntl.h>
#include <unistd.h>

namespace vm_app
{

namespace
{

using Outcome = velmora::RegularFileRead::Outcome;

/** The sentence without its full stop, to go on inside another one. */
std::string clause (std::string sentence)
{
    if (! sentence.empty() && sentence.back() == '.')
        sentence.pop_back();
    return sentence;
}

std::string shown (const std::filesystem::path& path)
{
    return velmora::to_utf8 (velmora::display_path (path));
}

/** Where a run leaves word of the changes it could not save. */
std::filesystem::path notePath (const std::filesystem::path& file)
{
    auto note = file;
    // Appends to the file name itself, with no separator, so the note lies beside the settings
    // file: "a/b" gives "a/b.unsaved".
    note += ".unsaved";
    return note;
}

/** A note is one sentence; anything longer is no note of ours. */
constexpr std::size_t noteLargestText = 16384;

std::string_view textOf (const velmora::RegularFileRead& read)
{
    // The view borrows the bytes of the read, which must outlive it.
    return { reinterpret_cast<const char*> (read.bytes.data()), read.bytes.size() };
}

/** Renames the file to its name with ".label" after it, with "-2", "-3", ... after that when
    the name is taken, never replacing a file. Returns the name it now has. */
std::filesystem::path setAside (const std::filesystem::path& target, const std::string& label)
{
    constexpr int mostTries = 100;
    for (int n = 1; n <= mostTries; ++n)
    {
        auto aside = target;
        // For the label "damaged" the names tried are "x.damaged", "x.damaged-2" and so on up to
        // "x.damaged-100".
        aside += "." + label + (n == 1 ? std::string() : "-" + std::to_string (n));
        if (::renameat2 (AT_FDCWD, target.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        // Copied at once, since a later call may change errno.
        int error = errno;
        if (error == EINVAL || error == ENOSYS)
        {
            // A file system without renames that refuse to replace: a second name, then the
            // first one goes (if it stays, the write below replaces it, and the copy is kept).
            if (::link (target.c_str(), aside.c_str()) == 0)
            {
                (void) ::unlink (target.c_str());
                return aside;
            }
            error = errno;
        }
        // Only a taken name leads to another try, whether the rename or the link found it taken;
        // with other errors a new number would not help.
        if (error != EEXIST)
            throw velmora::FileError (shown (target) + " could not be kept as " + shown (aside) + " ("
                                      + velmora::windows_error_text (std::error_code (error, std::system_category())) + "), so it is left as it is and nothing was written.");
    }
    throw velmora::FileError (shown (target) + " could not be kept aside, because " + std::to_string (mostTries)
                              + " files of the names it would take are there already; it is left as it is and nothing was written.");
}

} // namespace

// Problems with the file do not throw: they end up in startProblem and the defaults stay in force.
// The file is only read here; a damaged or oversized one is set aside by the first save that finds
// it so.
SettingsFile::SettingsFile (std::filesystem::path path, Reader readWith) : file (std::move (path)), reader (std::move (readWith))
{
    const auto read = reader (file, settingsLargestText);
    const auto damaged = [this] (const std::string& why) {
        startProblem = "Velmora started with its default settings, because the settings file " + shown (file) + " " + why
                     + "; it is kept beside the new one, under a name that says so, when a setting is next saved.";
    };
    switch (read.outcome)
    {
        case Outcome::read:
            if (read.bytes.empty())
                break; // nothing to keep
            // The values go straight into properties, not through setValue of this class, so what
            // was just loaded is not marked as changed.
            if (const auto keys = readSettingsText (textOf (read)))
                for (int i = 0; i < keys->size(); ++i)
                    properties.setValue (keys->getAllKeys()[i], keys->getAllValues()[i]);
            else
                damaged ("is damaged");
            break;
        case Outcome::missing:
            break;
        case Outcome::too_large:
            // The shift by 20 turns bytes into whole MiB: 1048576 becomes 1.
            damaged ("is larger than " + std::to_string (settingsLargestText >> 20) + " MiB, which no settings file of Velmora's is");
            break;
        case Outcome::not_regular:
            // Turns saving off for this object: save returns at once, and neither finishSaving nor
            // tellUnsaved acts on the changes.
            forTheRun = true;
            startProblem = "The settings are kept only until Velmora closes, because " + read.message;
            break;
        case Outcome::unreadable:
            // Saving is not turned off here. Each save reads the file again and refuses for as
            // long as it is unreadable.
            startProblem = "Velmora started with its default settings and leaves the settings file as it is, because "
                           + clause (read.message) + ".";
            break;
    }
    // Comes last because it adds to whatever startProblem the read has left.
    takeNote();
}

void SettingsFile::takeNote()
{
    // The last run's word of changes it could not save, said once.
    const auto note = notePath (file);
    const auto read = velmora::read_regular_file (note, noteLargestText);
    if (read.outcome != Outcome::read)
        return;
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (read.bytes.data()), static_cast<int> (read.bytes.size()))
                          .trim()
                          .toStdString();
    // Follows a problem found at this start rather than replacing it.
    if (! text.empty())
        startProblem = startProblem.empty() ? text : startProblem + " " + text;
    std::error_code ignored;
    // A blank note goes too. If the removal fails, the same words are told again at the next
    // start.
    std::filesystem::remove (note, ignored);
}

void SettingsFile::setValue (juce::StringRef key, const juce::var& value)
{
    const auto text = value.toString();
    const juce::ScopedLock lock (properties.getLock());
    // Compared as text, so setting 1 where "1" is stored marks nothing. The lock spans the
    // comparison, the change and the mark, so a save's snapshot cannot catch a new value without
    // its mark.
    if (properties.containsKey (key) && properties.getValue (key) == text)
        return;
    properties.setValue (key, text);
    toWrite.addIfNotAlreadyThere (key);
}

// Marks a key whose value has not changed, so that the value in memory wins over the file's at the
// next save. A key without a value is ignored.
void SettingsFile::choose (juce::StringRef key)
{
    const juce::ScopedLock lock (properties.getLock());
    if (properties.containsKey (key))
        toWrite.addIfNotAlreadyThere (key);
}

// The values stay in memory. A later save leaves the file's own values for these keys, but still
// adds those keys the file lacks.
void SettingsFile::markUnchanged()
{
    const juce::ScopedLock lock (properties.getLock());
    toWrite.clear();
}

void SettingsFile::setReader (Reader replacement)
{
    // Waits for a save under way, which uses the reader while holding this mutex.
    const std::scoped_lock one (saving);
    reader = std::move (replacement);
}

// Returns what the user should be told, or an empty string. A failure is remembered for
// tellUnsaved and thrown on; the next save that succeeds forgets it.
std::string SettingsFile::save (std::chrono::milliseconds patience)
{
    if (forTheRun)
        return {};
    try
    {
        auto told = saveOnce (patience);
        const std::scoped_lock lock (requests);
        lastFailure.clear();
        return told;
    }
    catch (const std::exception& failure)
    {
        const std::scoped_lock lock (requests);
        lastFailure = failure.what();
        throw;
    }
}

std::string SettingsFile::saveOnce (std::chrono::milliseconds patience)
{
    const std::scoped_lock one (saving);
    // Written where a link leads, as the map is, so the file the user linked keeps the values.
    const auto target = velmora::link_target (file);
    if (target.has_parent_path())
    {
        std::error_code error;
        std::filesystem::create_directories (target.parent_path(), error);
        if (error)
            throw velmora::FileError (shown (target) + " cannot be written: its folder " + shown (target.parent_path())
                                      + " cannot be made (" + error.message() + ").");
    }

    // Another program's save between this read and the write below would be lost.
    auto lockPath = target;
    // The lock is a file of its own, because setAside may rename the target during the save.
    lockPath += ".lock";
    const velmora::FileLock held (lockPath, patience, stopper.get_token());

    // Taken once the lock is held, so that changes made while it waited go with it.
    juce::StringPairArray snapshot;
    juce::StringArray taken;
    {
        const juce::ScopedLock lock (properties.getLock());
        snapshot = properties.getAllProperties();
        // Emptied under the same lock as the snapshot: a later change marks its key anew and
        // belongs to the next save.
        taken.swapWith (toWrite);
    }
    try
    {
        const auto read = reader (target, settingsLargestText);
        // Stays empty when the file is empty, missing or set aside, and then the whole snapshot is
        // written.
        std::vector<SettingsEntry> merged;
        switch (read.outcome)
        {
            case Outcome::read:
                if (read.bytes.empty())
                    break;
                if (auto entries = readSettingsEntries (textOf (read)))
                    merged = std::move (*entries);
                else
                    keptAside = shown (setAside (target, "damaged"));
                break;
            case Outcome::missing:
                break;
            case Outcome::too_large:
                keptAside = shown (setAside (target, "too-large"));
                break;
            case Outcome::not_regular:
                // This throw, like the others in the block, passes through the catch below, which
                // restores the marks.
                throw velmora::FileError (clause (read.message) + ", so nothing was written.");
            case Outcome::unreadable:
                throw velmora::FileError (clause (read.message) + ", so it is left as it is.");
        }

        std::unordered_map<juce::String, std::size_t> places;
        for (std::size_t i = 0; i < merged.size(); ++i)
            places.emplace (merged[i].key, i);
        for (int i = 0; i < snapshot.size(); ++i)
        {
            // With a=1, b=2 in the file, a=5, b=3, c=4 in memory and only a marked, the result is
            // a=5, b=2, c=4. An unmarked value does not undo what another program saved.
            const auto& key = snapshot.getAllKeys()[i];
            const auto& value = snapshot.getAllValues()[i];
            const auto at = places.find (key);
            if (at == places.end())
                merged.push_back ({ key, value, {} });
            else if (taken.contains (key))
                merged[at->second] = { key, value, {} };
        }
        const auto text = settingsText (merged);
        // Checked before writing, because the next start would refuse a larger file. Text of
        // exactly the limit still passes.
        if (text.size() > settingsLargestText)
            throw velmora::FileError (shown (target) + " would grow larger than the " + std::to_string (settingsLargestText >> 20)
                                      + " MiB a settings file may hold, so it is left as it is.");
        // A file that already holds this very text is not written again.
        if (read.outcome != Outcome::read || textOf (read) != text)
            velmora::write_file_atomically (target, text, true);
    }
    catch (...)
    {
        const juce::ScopedLock lock (properties.getLock());
        toWrite.addArray (taken);
        // A key changed again during the failed save is in the list twice by now. Case counts, so
        // keys that differ only in case both stay.
        toWrite.removeDuplicates (false);
        throw;
    }
    std::string told;
    if (! keptAside.empty())
        told = "The settings file Velmora could not read is kept as " + keptAside
             + "; the new one holds the default settings and the changes made since.";
    // Cleared only after a successful save. If the write fails after the file was set aside, the
    // next save finds no file there, and this member still lets it tell where the old one went.
    keptAside.clear();
    return told;
}

// True means the caller has to start a saver. With one running, false is enough, since its
// nextSave will find the request.
bool SettingsFile::askToSave()
{
    const std::scoped_lock lock (requests);
    asked = true;
    if (saverRuns || closing)
        return false;
    saverRuns = true;
    return true;
}

bool SettingsFile::nextSave()
{
    {
        const std::scoped_lock lock (requests);
        // Requests made during one save fold into a single further one. Looking at asked and
        // clearing saverRuns share one hold of the lock, so a request either reaches this saver or
        // makes askToSave call for a new one.
        if (asked)
        {
            asked = false;
            return true;
        }
        saverRuns = false;
    }
    saverGone.notify_all();
    return false;
}

// Starts no saver; it only gives a running one another round. Once closing is set it does nothing,
// so that a failing save cannot keep the saver going.
void SettingsFile::askAgain()
{
    const std::scoped_lock lock (requests);
    if (! closing)
        asked = true;
}

// Gives up the saver's place without looking at open requests, and wakes finishSaving if it waits.
void SettingsFile::saverEnded()
{
    {
        const std::scoped_lock lock (requests);
        saverRuns = false;
    }
    saverGone.notify_all();
}

void SettingsFile::finishSaving (std::chrono::milliseconds patience)
{
    // One deadline covers both the wait and the last save: of 2000 ms, a wait of 1500 leaves 500
    // for the save.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    {
        std::unique_lock lock (requests);
        saverGone.wait_until (lock, deadline, [this] { return ! saverRuns; });
        // Set whether or not the saver ended, so askToSave no longer calls for a new one.
        closing = true;
        if (saverRuns)
        {
            // The saver outlasted the patience. A stop is requested through the token its file
            // lock was given, and no second save is tried here.
            stopper.request_stop();
            return;
        }
        saverRuns = true; // no saver starts while this one saves
    }
    bool unwritten = false;
    {
        const juce::ScopedLock lock (properties.getLock());
        unwritten = ! toWrite.isEmpty();
    }
    if (unwritten && ! forTheRun)
    {
        try
        {
            // A wait that used up the time would leave a negative rest, so zero is passed instead.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
            (void) save (std::max (left, std::chrono::milliseconds (0)));
        }
        catch (...)
        {
            // Kept in lastFailure, for tellUnsaved.
        }
    }
    stopper.request_stop();
    saverEnded();
}

void SettingsFile::tellUnsaved()
{
    juce::StringArray keys;
    {
        const juce::ScopedLock lock (properties.getLock());
        // Copied, so the lock is not held while the message is built and written.
        keys = toWrite;
    }
    if (keys.isEmpty() || forTheRun)
        return;
    std::string why;
    {
        const std::scoped_lock lock (requests);
        // No failure is on record when the saver was still at its first save, or when the last
        // finished save succeeded.
        why = lastFailure.empty() ? std::string ("its save had not ended when Velmora closed") : clause (lastFailure);
    }
    const auto sentence = [&] (const char* when) {
        return "Velmora could not save the settings changed " + std::string (when) + " (" + keys.joinIntoString (", ").toStdString()
             + ") to " + shown (file) + ", because " + why + "; they keep the values they had before.";
    };
    std::cerr << sentence ("before this close") << std::endl;
    try
    {
        // Read and removed by takeNote at the next start, hence the different wording of the time.
        velmora::write_file_atomically (notePath (file), sentence ("before it last closed"), true);
    }
    catch (...)
    {
        // Said on standard error; a note that cannot be written has nowhere else to go.
    }
}

} // namespace vm_app
