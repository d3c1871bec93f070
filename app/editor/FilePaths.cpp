/*
 * Carries paths across as UTF-8 bytes through char8_t strings, so that names outside ASCII do not
 * pass through the platform's narrow encoding on the way.
 */
#include "app/editor/FilePaths.h"

namespace vm_app
{

std::filesystem::path pathOfFile (const juce::File& file)
{
    if (file == juce::File())
        return {};
    const auto text = file.getFullPathName().toStdString();
    return std::filesystem::path (std::u8string (text.begin(), text.end()));
}

juce::File fileAtPath (const std::filesystem::path& path)
{
    const auto text = path.u8string();
    return juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (text.data()), static_cast<int> (text.size())));
}

} // namespace vm_app
