// The settings file, which both deliverables read when they start and write when a setting
// changes: whatever it holds (up to the longest text that is read, and a byte past it), a
// processor of either made with it starts without a throw and without a sanitizer's report; a
// plug-in's processor that changed nothing saves through the file, and the file it leaves
// holds every key it held before with the value it had, judged from the file's own text with
// a reader of this target's own, and only the keys it lacked added from the plug-in's set; a
// file the program cannot read is kept beside the new one byte for byte; and a new processor
// starts from that file.

#include "app/processor/SettingsText.h"
#include "core/files/files.h"
#include "tests/fuzz/fuzz_app_support.h"
#include "tests/fuzz/fuzz_support.h"

#include <expat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

using velmora_fuzz::require;

namespace
{

std::filesystem::path folder;

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
}

const std::filesystem::path& settingsFile()
{
    static const auto path = [] {
        char made[] = "/tmp/velmora-fuzz-settings-XXXXXX";
        require (::mkdtemp (made) != nullptr, "no folder for the settings file");
        folder = made;
        // libFuzzer ends a run with exit, which runs this; nothing stays behind in /tmp.
        std::atexit (&removeFolder);
        return folder / "Velmora.settings";
    }();
    return path;
}

std::string contents (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

/** A key as the text holds it: its val attribute, and whether its element holds more. */
struct Held
{
    std::string value;
    bool more = false;
    bool operator== (const Held&) const = default;
};

/** The keys of a settings text as a properties file takes them, read here apart from the
    program's reader: every VALUE element right under the root with a name that is not empty,
    the last one of a name winning. Nothing when expat refuses the text. */
class KeyLister
{
public:
    std::optional<std::map<std::string, Held>> read (const std::string& text)
    {
        std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"), &XML_ParserFree);
        require (parser != nullptr, "no parser");
        XML_SetUserData (parser.get(), this);
        XML_SetElementHandler (parser.get(), &KeyLister::start, &KeyLister::end);
        XML_SetCharacterDataHandler (parser.get(), &KeyLister::characters);
        if (XML_Parse (parser.get(), text.data(), static_cast<int> (text.size()), XML_TRUE) != XML_STATUS_OK)
            return std::nullopt;
        return keys;
    }

private:
    static void XMLCALL start (void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto& lister = *static_cast<KeyLister*> (data);
        if (++lister.depth != 2)
        {
            if (lister.depth > 2)
                lister.held.more = true;
            return;
        }
        lister.key.clear();
        lister.held = {};
        lister.inValue = std::strcmp (name, "VALUE") == 0;
        for (auto** at = attributes; *at != nullptr; at += 2)
            if (std::strcmp (at[0], "name") == 0)
                lister.key = at[1];
            else if (std::strcmp (at[0], "val") == 0)
                lister.held.value = at[1];
    }

    static void XMLCALL end (void* data, const XML_Char*)
    {
        auto& lister = *static_cast<KeyLister*> (data);
        if (lister.depth-- == 2 && lister.inValue && ! lister.key.empty())
            lister.keys[lister.key] = lister.held;
    }

    static void XMLCALL characters (void* data, const XML_Char* text, int length)
    {
        auto& lister = *static_cast<KeyLister*> (data);
        if (lister.depth >= 2 && std::string_view (text, static_cast<std::size_t> (length)).find_first_not_of (" \t\r\n") != std::string_view::npos)
            lister.held.more = true;
    }

    std::map<std::string, Held> keys;
    int depth = 0;
    bool inValue = false;
    std::string key;
    Held held;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    velmora_fuzz::setUpJuce();
    const auto& path = settingsFile();
    const std::string input (reinterpret_cast<const char*> (data), size);
    {
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out << input;
    }
    // What the program takes for a file it cannot read, which it keeps aside at the save.
    const bool tooLarge = size > vm_app::settingsLargestText;
    const bool damaged = ! tooLarge && size > 0 && ! vm_app::readSettingsEntries (input).has_value();
    auto aside = path;
    aside += tooLarge ? ".too-large" : ".damaged";
    ::setenv ("VELMORA_SETTINGS", path.c_str(), 1);
    try
    {
        {
            const auto processor = velmora::test::make_standalone();
            require (processor != nullptr, "no processor");
            velmora_fuzz::drainMessages();
        }
        juce::StringPairArray own;
        bool grew = false;
        {
            const auto plugin = velmora::test::make_plugin();
            require (plugin != nullptr && plugin->settingsFile() != nullptr, "no plug-in processor with its settings");
            plugin->settingsChanged();
            // The save runs on a thread of its own; its outcome is told once it has ended.
            plugin->settingsFile()->finishSaving (std::chrono::seconds (60));
            velmora_fuzz::drainMessages();
            const auto& problem = plugin->settingsProblem();
            // Keeping every key of a file near the bound may take it past the bound.
            const char* const pastTheBound = "MiB a settings file may hold, so it is left as it is.";
            grew = problem.contains (pastTheBound);
            require (grew || ! problem.startsWith ("The settings could not be saved"), "the save of a settings file failed");
            // The saver's outcome reaches the problem line through a message its thread posts
            // after it has ended, which a loaded machine may deliver after the drain above. When
            // the file is still the input, a save made here tells the outcome at once; it may
            // write nothing, or the saver left keys unwritten without a word.
            if (! grew && contents (path) == input)
            {
                try
                {
                    (void) plugin->settingsFile()->save();
                }
                catch (const velmora::FileError& failure)
                {
                    require (std::string_view (failure.what()).find (pastTheBound) != std::string_view::npos,
                             "the save of a settings file failed");
                    grew = true;
                }
                require (grew || contents (path) == input, "a save left keys unwritten and said nothing");
            }
            auto& values = plugin->settingsFile()->values();
            const juce::ScopedLock lock (values.getLock());
            own = values.getAllProperties();
        }
        // The processor is gone, and with it the save job it started.
        const auto after = KeyLister().read (contents (path));
        require (after.has_value(), "a save left a file that is no XML");
        if (grew)
            require (contents (path) == input, "a save that failed changed the file");
        else if (tooLarge || damaged)
        {
            require (contents (aside) == input, "a file the program could not read was not kept as it was");
            std::filesystem::remove (aside);
        }
        else
        {
            const auto before = KeyLister().read (input).value_or (std::map<std::string, Held> {});
            for (const auto& [key, held] : before)
            {
                const auto found = after->find (key);
                require (found != after->end(), "a save lost a key the file held");
                require (found->second == held, "a save changed a key it did not change");
            }
            for (int i = 0; i < own.size(); ++i)
            {
                const auto key = own.getAllKeys()[i].toStdString();
                if (before.count (key) != 0)
                    continue;
                const auto found = after->find (key);
                require (found != after->end() && found->second.value == own.getAllValues()[i].toStdString(),
                         "a save did not add a key the file lacked");
            }
        }
        const auto again = velmora::test::make_plugin();
        require (again != nullptr && again->settingsFile() != nullptr, "no plug-in processor with its settings");
        velmora_fuzz::drainMessages();
    }
    catch (...)
    {
        require (false, "a settings file made a processor throw");
    }
    ::setenv ("VELMORA_SETTINGS", "off", 1);
    return 0;
}
