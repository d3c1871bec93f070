#include "app/processor/SettingsFile.h"

#include "app/processor/SettingsText.h"

#include "core/files/files.h"

#include <system_error>

namespace vm_app
{

SettingsFile::SettingsFile (std::filesystem::path path) : file (std::move (path))
{
    reload();
}

bool SettingsFile::reload()
{
    std::error_code error;
    if (! std::filesystem::exists (file, error))
        return false;
    std::optional<juce::StringPairArray> read;
    try
    {
        const auto bytes = velmora::read_file (file);
        read = readSettingsText ({ reinterpret_cast<const char*> (bytes.data()), bytes.size() });
    }
    catch (const velmora::FileError&)
    {
        return false;
    }
    if (! read.has_value())
        return false;
    const juce::ScopedLock lock (properties.getLock());
    for (int i = 0; i < read->size(); ++i)
        properties.getAllProperties().set (read->getAllKeys()[i], read->getAllValues()[i]);
    return true;
}

void SettingsFile::save()
{
    const std::scoped_lock one (saving);
    juce::StringPairArray snapshot;
    {
        const juce::ScopedLock lock (properties.getLock());
        snapshot = properties.getAllProperties();
    }
    if (file.has_parent_path())
        std::filesystem::create_directories (file.parent_path());
    velmora::write_file_atomically (file, settingsText (snapshot), true);
}

} // namespace vm_app
