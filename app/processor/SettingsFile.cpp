#include "app/processor/SettingsFile.h"

#include "app/processor/SettingsText.h"

#include "core/platform/error_codes.h"
#include "core/platform/paths.h"
#include "core/platform/text_conversion.h"

#include <cerrno>
#include <cstdio>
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

std::string_view textOf (const velmora::RegularFileRead& read)
{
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
        aside += "." + label + (n == 1 ? std::string() : "-" + std::to_string (n));
        if (::renameat2 (AT_FDCWD, target.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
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
        if (error != EEXIST)
            throw velmora::FileError (shown (target) + " could not be kept as " + shown (aside) + " ("
                                      + velmora::windows_error_text (std::error_code (error, std::system_category())) + "), so it is left as it is and nothing was written.");
    }
    throw velmora::FileError (shown (target) + " could not be kept aside, because " + std::to_string (mostTries)
                              + " files of the names it would take are there already; it is left as it is and nothing was written.");
}

} // namespace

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
            if (const auto keys = readSettingsText (textOf (read)))
                for (int i = 0; i < keys->size(); ++i)
                    properties.setValue (keys->getAllKeys()[i], keys->getAllValues()[i]);
            else
                damaged ("is damaged");
            break;
        case Outcome::missing:
            break;
        case Outcome::too_large:
            damaged ("is larger than " + std::to_string (settingsLargestText >> 20) + " MiB, which no settings file of Velmora's is");
            break;
        case Outcome::not_regular:
            forTheRun = true;
            startProblem = "The settings are kept only until Velmora closes, because " + read.message;
            break;
        case Outcome::unreadable:
            startProblem = "Velmora started with its default settings and leaves the settings file as it is, because "
                           + clause (read.message) + ".";
            break;
    }
}

void SettingsFile::setValue (juce::StringRef key, const juce::var& value)
{
    const auto text = value.toString();
    const juce::ScopedLock lock (properties.getLock());
    if (properties.containsKey (key) && properties.getValue (key) == text)
        return;
    properties.setValue (key, text);
    toWrite.addIfNotAlreadyThere (key);
}

void SettingsFile::choose (juce::StringRef key)
{
    const juce::ScopedLock lock (properties.getLock());
    if (properties.containsKey (key))
        toWrite.addIfNotAlreadyThere (key);
}

void SettingsFile::markUnchanged()
{
    const juce::ScopedLock lock (properties.getLock());
    toWrite.clear();
}

void SettingsFile::setReader (Reader replacement)
{
    const std::scoped_lock one (saving);
    reader = std::move (replacement);
}

std::string SettingsFile::save()
{
    if (forTheRun)
        return {};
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
    lockPath += ".lock";
    const velmora::FileLock held (lockPath, lockPatience, stopper.get_token());

    // Taken once the lock is held, so that changes made while it waited go with it.
    juce::StringPairArray snapshot;
    juce::StringArray taken;
    {
        const juce::ScopedLock lock (properties.getLock());
        snapshot = properties.getAllProperties();
        taken.swapWith (toWrite);
    }
    try
    {
        const auto read = reader (target, settingsLargestText);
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
                throw velmora::FileError (clause (read.message) + ", so nothing was written.");
            case Outcome::unreadable:
                throw velmora::FileError (clause (read.message) + ", so it is left as it is.");
        }

        std::unordered_map<juce::String, std::size_t> places;
        for (std::size_t i = 0; i < merged.size(); ++i)
            places.emplace (merged[i].key, i);
        for (int i = 0; i < snapshot.size(); ++i)
        {
            const auto& key = snapshot.getAllKeys()[i];
            const auto& value = snapshot.getAllValues()[i];
            const auto at = places.find (key);
            if (at == places.end())
                merged.push_back ({ key, value, {} });
            else if (taken.contains (key))
                merged[at->second] = { key, value, {} };
        }
        const auto text = settingsText (merged);
        if (text.size() > settingsLargestText)
            throw velmora::FileError (shown (target) + " would grow larger than the " + std::to_string (settingsLargestText >> 20)
                                      + " MiB a settings file may hold, so it is left as it is.");
        if (read.outcome != Outcome::read || textOf (read) != text)
            velmora::write_file_atomically (target, text, true);
    }
    catch (...)
    {
        const juce::ScopedLock lock (properties.getLock());
        toWrite.addArray (taken);
        toWrite.removeDuplicates (false);
        throw;
    }
    std::string told;
    if (! keptAside.empty())
        told = "The settings file Velmora could not read is kept as " + keptAside
             + "; the new one holds the default settings and the changes made since.";
    keptAside.clear();
    return told;
}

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
        if (asked && ! closing)
        {
            asked = false;
            return true;
        }
        saverRuns = false;
    }
    saverGone.notify_all();
    return false;
}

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
    std::unique_lock lock (requests);
    saverGone.wait_for (lock, patience, [this] { return ! saverRuns; });
    closing = true;
    stopper.request_stop();
}

} // namespace vm_app
