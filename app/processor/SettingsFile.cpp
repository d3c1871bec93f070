#include "app/processor/SettingsFile.h"

#include "app/processor/SettingsText.h"

#include "core/platform/paths.h"
#include "core/platform/text_conversion.h"

#include <system_error>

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

/** The keys of a file that was read; nothing for a damaged one. */
std::optional<juce::StringPairArray> keysOf (const velmora::RegularFileRead& read)
{
    return readSettingsText ({ reinterpret_cast<const char*> (read.bytes.data()), read.bytes.size() });
}

} // namespace

SettingsFile::SettingsFile (std::filesystem::path path, Reader readWith) : file (std::move (path)), reader (std::move (readWith))
{
    const auto read = reader (file, settingsLargestText);
    switch (read.outcome)
    {
        case Outcome::read:
            if (const auto keys = keysOf (read))
                for (int i = 0; i < keys->size(); ++i)
                    properties.getAllProperties().set (keys->getAllKeys()[i], keys->getAllValues()[i]);
            break;
        case Outcome::missing:
        case Outcome::too_large: // no file of ours: damaged, as one expat refuses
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

void SettingsFile::markUnchanged()
{
    const std::scoped_lock one (saving);
    const juce::ScopedLock lock (properties.getLock());
    unchanged = properties.getAllProperties();
}

std::filesystem::path SettingsFile::lockPath() const
{
    auto lock = file;
    lock += ".lock";
    return lock;
}

void SettingsFile::setReader (Reader replacement)
{
    const std::scoped_lock one (saving);
    reader = std::move (replacement);
}

void SettingsFile::save()
{
    if (forTheRun)
        return;
    const std::scoped_lock one (saving);
    juce::StringPairArray snapshot;
    {
        const juce::ScopedLock lock (properties.getLock());
        snapshot = properties.getAllProperties();
    }
    if (file.has_parent_path())
    {
        std::error_code error;
        std::filesystem::create_directories (file.parent_path(), error);
        if (error)
            throw velmora::FileError (velmora::to_utf8 (velmora::display_path (file)) + " cannot be written: its folder "
                                      + velmora::to_utf8 (velmora::display_path (file.parent_path())) + " cannot be made ("
                                      + error.message() + ").");
    }

    // Another program's save between this read and the write below would be lost.
    const velmora::FileLock held (lockPath(), lockPatience);
    const auto read = reader (file, settingsLargestText);
    juce::StringPairArray merged { false };
    switch (read.outcome)
    {
        case Outcome::read:
            if (auto keys = keysOf (read))
                merged = std::move (*keys);
            break;
        case Outcome::missing:
        case Outcome::too_large:
            break; // replaced, as a damaged file is
        case Outcome::not_regular:
            throw velmora::FileError (clause (read.message) + ", so nothing was written.");
        case Outcome::unreadable:
            throw velmora::FileError (clause (read.message) + ", so it is left as it is.");
    }
    for (int i = 0; i < snapshot.size(); ++i)
    {
        const auto& key = snapshot.getAllKeys()[i];
        const auto& value = snapshot.getAllValues()[i];
        const bool changedHere = ! unchanged.containsKey (key) || unchanged.getValue (key, {}) != value;
        if (changedHere || ! merged.containsKey (key))
            merged.set (key, value);
    }
    velmora::write_file_atomically (file, settingsText (merged), true);
    unchanged = std::move (snapshot);
}

} // namespace vm_app
