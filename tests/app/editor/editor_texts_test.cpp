/*
 * Checks the functions that build the editor's texts by calling them directly, with no editor,
 * processor or window. Most cases run a table of inputs through one function and print the input
 * with a failure, so a broken row can be told from the others. The title cases measure text with
 * the same font they pass to the function, and work out the room from those widths instead of
 * fixed pixels.
 */
#include "app/editor/EditorTexts.h"

#include <gtest/gtest.h>

namespace
{

TEST (SnapCaption, ReadsEveryModeLongAndShortWithAndWithoutAlt)
{
    struct Case
    {
        int mode;
        bool alt;
        bool shortForm;
        const char* expected;
    };
    // Modes 0 to 4 are the known ones; 7 and -1 stand for values outside them and read as Off.
    // With Alt the mode no longer matters. Among the short forms only mode 2 also shortens its
    // words.
    const Case cases[] = {
        { 0, false, false, "Snap: Off" },
        { 1, false, false, "Snap: Beats" },
        { 2, false, false, "Snap: Beats + subdivisions" },
        { 3, false, false, "Snap: Hits" },
        { 4, false, false, "Snap: Beats + hits" },
        { 0, true, false, "Snap: Off (Alt)" },
        { 1, true, false, "Snap: Off (Alt)" },
        { 2, true, false, "Snap: Off (Alt)" },
        { 3, true, false, "Snap: Off (Alt)" },
        { 4, true, false, "Snap: Off (Alt)" },
        { 0, false, true, "Off" },
        { 1, false, true, "Beats" },
        { 2, false, true, "Beats + subdiv." },
        { 3, false, true, "Hits" },
        { 4, false, true, "Beats + hits" },
        { 0, true, true, "Off (Alt)" },
        { 1, true, true, "Off (Alt)" },
        { 2, true, true, "Off (Alt)" },
        { 3, true, true, "Off (Alt)" },
        { 4, true, true, "Off (Alt)" },
        { 7, false, false, "Snap: Off" },
        { -1, false, true, "Off" },
    };
    // The function takes alt before mode, while the table lists mode first.
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::snapCaption (c.alt, c.mode, c.shortForm), juce::String (c.expected))
            << "mode " << c.mode << " alt " << c.alt << " short " << c.shortForm;
}

TEST (ConfidenceText, ClampsAndRoundsHalfToEven)
{
    struct Case
    {
        double confidence;
        const char* expected;
    };
    // A half goes to the even neighbour: 12.5 gives 12, 13.5 gives 14 and 99.5 gives 100. Values
    // outside 0 to 1 are held at the ends, and a value that is not a number reads as 0 %.
    const Case cases[] = {
        { 1.3, "100 %" }, { -0.2, "0 %" }, { 0.42, "42 %" }, { 0.125, "12 %" },
        { 0.135, "14 %" }, { 0.995, "100 %" }, { 0.0, "0 %" }, { std::nan (""), "0 %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::confidenceText (c.confidence), juce::String (c.expected)) << c.confidence;
}

TEST (BeatFitText, NamesTheDetectionOnlyWhenKnown)
{
    EXPECT_EQ (vm_app::beatFitText ("12", true, true),
               "Bar 12: half/double tempo corrected, detected at double tempo; beats fitted to the song's tempo");
    EXPECT_EQ (vm_app::beatFitText ("3", true, false),
               "Bar 3: half/double tempo corrected, detected at half tempo; beats fitted to the song's tempo");
    // The second argument says whether the detection is known. When it is false, the true after it
    // must leave no trace in the text.
    EXPECT_EQ (vm_app::beatFitText ("40", false, true), "Bar 40: half/double tempo corrected; beats fitted to the song's tempo");
}

TEST (TrackAudioBaseName, DropsOnlyADotlessTrackPartOfAWavName)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    // The name is cut at the last ".from-", and only if ".wav" in either case ends it. "Bus.01"
    // holds a dot, so that name stays whole, and ".from-Bus.wav" stays because nothing would be
    // left of it. An empty track part is still dropped, as in "Song.from-.wav". "Song.from-wav"
    // has no ".wav" ending at all.
    const Case cases[] = {
        { "Song.from-Guitar bus.wav", "Song" },
        { "Song.from-Bus.WAV", "Song" },
        { "Take.from-Bus.01.wav", "Take.from-Bus.01.wav" },
        { ".from-Bus.wav", ".from-Bus.wav" },
        { "Song.from-Bus.flac", "Song.from-Bus.flac" },
        { "Song.wav", "Song.wav" },
        { "A.from-x.from-Drums.wav", "A.from-x" },
        { "Song.from-.wav", "Song" },
        { "Song.from-wav", "Song.from-wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::trackAudioBaseName (c.name), juce::String (c.expected)) << c.name;
}

class TitleSplitTest : public ::testing::Test
{
protected:
    // A font the test measures with itself, so the expectations hold for any face.
    juce::Font font { juce::Font::getDefaultSansSerifFontName(), 13.0f, juce::Font::plain };
    // Uses the font that is handed to splitTitle, so both sides measure alike.
    float width (const juce::String& s) const { return font.getStringWidthFloat (s); }
};

TEST_F (TitleSplitTest, KeepsAFittingTitleOnOneLine)
{
    // The spare room is 1 pixel and the indent 11, so the title would not fit beside the indent.
    // It still stays on one line, as the indent plays no part while the whole title fits the
    // width.
    const auto split = vm_app::splitTitle ("Short song", font, width ("Short song") + 1.0f, 11.0f);
    EXPECT_FALSE (split.twoLines);
    EXPECT_EQ (split.first, "Short song");
    EXPECT_TRUE (split.second.isEmpty());
}

TEST_F (TitleSplitTest, SplitsAtTheLastBreakThatFitsAndTrimsTheBlanks)
{
    struct Case
    {
        const char* name;
        const char* text;
        float room;   ///< width of this text
        float indent;
        const char* first;
        const char* second;
        bool secondIsWide;
    };
    // A blank at the break vanishes from both lines, while a hyphen, underscore or dot stays at
    // the end of the first.
    const Case cases[] = {
        { "last blank", "Alpha beta gamma delta", 0, 0, "Alpha beta gamma", "delta", false },
        { "hyphen kept on the first line", "Long-title-of-song", 0, 0, "Long-title-of-", "song", false },
        { "underscore", "one_two_three_four", 0, 0, "one_two_three_", "four", false },
        { "dot", "Live.at.the.hall.mix", 0, 0, "Live.at.the.hall.", "mix", false },
    };
    for (const auto& c : cases)
    {
        const juce::String text (c.text);
        // The room is the wider of the two expected lines plus half a pixel, so both just fit. The
        // check after it makes sure that the whole text does not, or there would be nothing to
        // split.
        const float room = std::max (width (c.first), width (c.second)) + 0.5f;
        ASSERT_LT (room, width (text)) << c.name;
        const auto split = vm_app::splitTitle (text, font, room, c.indent);
        EXPECT_TRUE (split.twoLines) << c.name;
        EXPECT_EQ (split.first, juce::String (c.first)) << c.name;
        EXPECT_EQ (split.second, juce::String (c.second)) << c.name;
        EXPECT_EQ (split.secondIsWide, c.secondIsWide) << c.name;
    }
}

TEST_F (TitleSplitTest, TheIndentPushesTheSplitEarlierAndFlagsTheWideLine)
{
    // "aaaa bbbbbbbbbb cc": the last blank leaves a first line too wide even for the width;
    // the first blank leaves "bbbbbbbbbb cc" as the second line.
    const juce::String text ("aaaa bbbbbbbbbb cc");
    // The second line has half a pixel to spare in the full width, but is 19.5 pixels too wide
    // once the indent of 20 is taken off. That is the case secondIsWide reports.
    const float room = width ("bbbbbbbbbb cc") + 0.5f;
    ASSERT_LT (width ("aaaa"), room - 20.0f);
    const auto split = vm_app::splitTitle (text, font, room, 20.0f);
    ASSERT_TRUE (split.twoLines);
    EXPECT_EQ (split.first, "aaaa");
    EXPECT_EQ (split.second, "bbbbbbbbbb cc");
    EXPECT_TRUE (split.secondIsWide);
}

TEST_F (TitleSplitTest, StaysOneLineWhenNoBreakWorks)
{
    // With no blank or mark to break at, the word comes back whole although it does not fit; it is
    // never cut inside.
    const auto nobreak = vm_app::splitTitle ("Supercalifragilistic", font, 20.0f, 0.0f);
    EXPECT_FALSE (nobreak.twoLines);
    EXPECT_EQ (nobreak.first, "Supercalifragilistic");
    // Each half fits the width but neither the width less a huge indent.
    const juce::String text ("word1 word2");
    const auto indented = vm_app::splitTitle (text, font, width ("word1") + 1.0f, 1000.0f);
    EXPECT_FALSE (indented.twoLines);
}

} // namespace
