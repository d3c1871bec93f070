// The command line: options read left to right, the last error reported. The parameters are
// the program's arguments as the system split them, so no quotes are taken off.

#include "standalone/StandaloneApp.h"

#include "standalone/ScriptTokens.h"

#include <optional>

namespace vm_app
{

namespace
{

/** A value that is one number and nothing else; none for any other text. */
template <typename Number>
std::optional<Number> wholeNumber (const juce::String& text)
{
    // The whole text must be the number: "12" is read, while "12x", "+12", " 12" and an empty text
    // give none. The decimal sign is a point whatever the system's language.
    return wholeNumberOf<Number> (text.toStdString());
}

// One message for both a malformed size and one outside the limits.
constexpr const char* sizeError = "--size must be like 1320x760.";

/** The editor's own limits: the program refuses a size the editor would not take. */
bool sizeFits (int width, int height)
{
    // Both ends count: 1000x640 and 3840x2160 are accepted, 999x640 is not. The help text repeats
    // these limits and has to change with them.
    return width >= 1000 && width <= 3840 && height >= 640 && height <= 2160;
}

} // namespace

// Reading goes on after an error, so a later "--help" is still seen, and a later error replaces an
// earlier one. The caller looks at help first and then at error.
StandaloneApp::Options StandaloneApp::parseCommandLine (const juce::StringArray& parameters)
{
    Options options;
    // A flag of its own, because an empty argument also counts as the one file and would leave
    // options.file empty.
    bool fileGiven = false;
    const auto count = parameters.size();
    for (int i = 0; i < count; ++i)
    {
        const auto& name = parameters[i];
        // Moves i on to the value, so the loop does not read it again as an option. The value is
        // taken as it stands, even when it starts with "--". As the last parameter, an option gets
        // an error and an empty value.
        const auto takeValue = [&] (juce::String& value) {
            if (i + 1 >= count)
            {
                options.error = name + " needs a value.";
                value = {};
                return false;
            }
            // name stays bound to the option's own element when i moves, so messages written
            // afterwards still name the option and not its value.
            value = parameters[++i];
            return true;
        };
        // Text that is no number sets the error and leaves the old number, at first the default
        // from Options. For a missing value takeValue has already set the error.
        const auto takeNumber = [&] (double& number) {
            juce::String value;
            if (! takeValue (value))
                return;
            if (const auto read = wholeNumber<double> (value))
                number = *read;
            else
                options.error = name + " needs a number.";
        };

        // The results of takeValue are not needed here, since a failure is already recorded in
        // options.error.
        if (name == "--snapshot")
            takeValue (options.snapshot);
        else if (name == "--export-map")
            takeValue (options.exportMap);
        else if (name == "--export-state")
            takeValue (options.exportState);
        else if (name == "--script")
            takeValue (options.script);
        else if (name == "--quit")
            options.quit = true;
        else if (name == "--no-audio")
            options.noAudio = true;
        else if (name == "--hidden")
            options.hidden = true;
        else if (name == "--help" || name == "-h")
            options.help = true;
        else if (name == "--view")
            takeNumber (options.view);
        else if (name == "--at")
            takeNumber (options.at);
        else if (name == "--level")
            takeNumber (options.level);
        else if (name == "--timeout")
            takeNumber (options.timeout);
        else if (name == "--size")
        {
            juce::String value;
            takeValue (value);
            // Either case of the letter divides the size. For "1320x760" x is 4, so the width is
            // read from "1320" and the height from "760".
            const auto x = value.indexOfIgnoreCase ("x");
            const auto width = wholeNumber<int> (x < 0 ? value : value.substring (0, x));
            // Without an "x" the height is read from an empty text and is none, so "1320" alone is
            // refused. In "1320x760x2" the height would be "760x2", which is refused too.
            const auto height = wholeNumber<int> (x < 0 ? juce::String() : value.substring (x + 1));
            // A part that was not read becomes 0; the check below then sets the error, and
            // initialise() stops before it uses the size.
            options.width = width.value_or (0);
            options.height = height.value_or (0);
            if (! width || ! height || ! sizeFits (options.width, options.height))
                options.error = sizeError;
        }
        else if (name.startsWith ("--"))
            options.error = "The option " + name + " is not known.";
        else if (fileGiven)
            options.error = "Only one file can be opened.";
        else
        {
            options.file = name;
            fileGiven = true;
        }
    }
    return options;
}

const char* StandaloneApp::usage() noexcept
{
    // The defaults named here repeat those in Options, and the return value 2 is the one fail()
    // sets, so a change to either belongs here as well.
    return "Usage: Velmora [OPTION]... [SONG]\n"
           "Opens SONG (WAV, AIFF, FLAC or MP3) or a beat map (.velmora).\n"
           "\n"
           "  --no-audio             opens no audio device\n"
           "  --hidden               never shows the window\n"
           "  --size WxH             the window's size (1320x760 unless given; 1000x640 to 3840x2160)\n"
           "  --script FILE          runs a UI script (one command a line, as in scripts/standalone.vms)\n"
           "  --snapshot PNG         after the script, saves a picture of the window\n"
           "  --export-map FILE      after the script, writes the song's beat map there\n"
           "  --export-state FILE    after the script, writes the plug-in's saved state of the song there\n"
           "  --view SECONDS, --at SECONDS, --level LEVEL\n"
           "                         the timeline's visible length, the playhead and the hit sensitivity for the picture\n"
           "  --timeout SECONDS      the scripted run's time limit (900 unless given)\n"
           "  --quit                 ends the program after the scripted run and prints its status line\n"
           "  --help, -h             prints these options and ends\n"
           "\n"
           "A scripted run ends with 0 when all went well, 1 when the song could not be opened or a file could not be "
           "written, 2 for a wrong command line or script file, 3 when the time ran out and 4 when script lines failed.\n";
}

juce::File StandaloneApp::absolutePath (const juce::String& path)
{
    // A path that is already absolute stays as it is; in the folder /work, "songs/a.wav" becomes
    // /work/songs/a.wav. An empty path would give the folder itself, so callers test for that
    // first.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

} // namespace vm_app
