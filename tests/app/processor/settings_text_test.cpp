/*
 * Tests the functions that turn settings text into values and back, without a processor.
 * readSettingsText refuses a damaged file as a whole, but merely drops single values that do not
 * fit their key. readSettingsEntries keeps foreign keys and markup too, so that settingsText can
 * write them back as they stood. For writing, JUCE's own PropertiesFile is the yardstick: the
 * tests compare bytes with what it saves and keys with what it loads.
 */
#include "app/processor/SettingsText.h"

#include "tests/support/temp_folder.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{

// The helpers below put this at the head of their texts. A text without it is read as well, as the
// cases that begin at PROPERTIES show.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

/** A settings text of one VALUE with the key and the value as written between the quotes. */
std::string oneValue (const std::string& key, const std::string& rawValue)
{
    // The value goes in unescaped, so a case can place references, broken bytes or a NUL in the
    // file. The caller must do any escaping.
    return declaration + "<PROPERTIES>\r\n  <VALUE name=\"" + key + "\" val=\"" + rawValue + "\"/>\r\n</PROPERTIES>\r\n";
}

/** A settings text with depth elements nested inside PROPERTIES beside one plain value. */
std::string nested (int depth)
{
    // PROPERTIES itself counts as a level. A depth of settingsNestingLimit - 1 therefore just
    // fits, and a depth equal to the limit is one too many.
    std::string text = declaration + "<PROPERTIES>\n  <VALUE name=\"nudgeSeconds\" val=\"0.5\"/>\n";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "\n</PROPERTIES>\n";
}

std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST (SettingsText, AFileExpatRefusesIsDamaged)
{
    const struct
    {
        const char* name;
        // A std::string, because some cases hold a NUL. Those pass their length, since a plain
        // literal would end at the NUL: the root element followed by one is 13 + 1 = 14 bytes.
        std::string text;
        bool damaged;
    } cases[] = {
        { "the file JUCE writes", oneValue ("nudgeSeconds", "0.5"), false },
        { "comments, instructions and CDATA between the values",
          "<?xml version=\"1.0\"?><!-- a --><?pi x?><PROPERTIES><![CDATA[ ]]><!--<<<--></PROPERTIES>", false },
        { "nesting at the limit", nested (vm_app::settingsNestingLimit - 1), false },
        { "nesting one past the limit", nested (vm_app::settingsNestingLimit), true },
        { "50,000 nested elements", nested (50000), true },
        { "an ampersand before a comment that holds an instruction", "<PROPERTIES>&<!--;<?" "?>--></PROPERTIES>", true },
        { "a document type", "<!DOCTYPE PROPERTIES><PROPERTIES/>", true },
        { "a document type declaring an entity", "<!DOCTYPE PROPERTIES [<!ENTITY a \"b\">]><PROPERTIES>&a;</PROPERTIES>", true },
        { "an external document type", "<!DOCTYPE PROPERTIES SYSTEM \"/etc/passwd\"><PROPERTIES/>", true },
        { "an entity nobody declared", oneValue ("markerNamePattern", "&a;"), true },
        { "a reference to a control character", oneValue ("markerNamePattern", "&#1;"), true },
        { "a reference to NUL", oneValue ("markerNamePattern", "&#0;"), true },
        { "a NUL inside a tag", std::string ("<PROPERTIES><VAL\0E/></PROPERTIES>", 32), true },
        { "a NUL inside a value", oneValue ("markerNamePattern", std::string ("a\0b", 3)), true },
        { "a NUL after the root", std::string ("<PROPERTIES/>\0", 14), true },
        { "a sequence cut short", oneValue ("markerNamePattern", "\xe2\x82"), true },
        { "an overlong sequence", oneValue ("markerNamePattern", "\xc0\xaf"), true },
        { "an encoded surrogate", oneValue ("markerNamePattern", "\xed\xa0\x80"), true },
        { "a byte UTF-8 never uses", "<PROPERTIES><VALUE na\xf5\xf5\xf5\xf5/></PROPERTIES>", true },
        { "Latin-1 bytes declared as Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><PROPERTIES><VALUE name=\"a\" val=\"\xe9\"/></PROPERTIES>", true },
        { "an open quote", "<PROPERTIES><VALUE name=\"a/></PROPERTIES>", true },
        { "a tag cut short", "<PROPERTIES><VALUE name=\"a", true },
        { "an element that is not closed", "<PROPERTIES><VALUE name=\"a\" val=\"1\"></PROPERTIES>", true },
        { "a second root", "<PROPERTIES/><PROPERTIES/>", true },
        { "another root", "<SETTINGS><VALUE name=\"nudgeSeconds\" val=\"0.5\"/></SETTINGS>", true },
        { "JUCE's binary form", "PROP\x01\x00\x00\x00", true },
        { "an empty file", "", true },
    };
    // An empty optional is the sign of damage, so the reader hands out no partial values. Even a
    // bad byte after a complete root refuses the whole text.
    for (const auto& c : cases)
        EXPECT_EQ (! vm_app::readSettingsText (c.text).has_value(), c.damaged) << c.name;
}

// Covers the rule for each kind of value. A value of the wrong kind costs its own key and nothing
// else.
TEST (SettingsText, KeepsOnlyTheValuesOfTheKindsVelmoraStores)
{
    // The escaped markup of 50,000 nested elements, which JUCE's writer parsed again and
    // recursed into at every save.
    const auto deepMarkup = repeated ("&lt;a&gt;", 50000);
    const struct
    {
        const char* name;
        std::string key;
        // As it stands in the file, still escaped. The rules apply to the decoded text: "A&#9;B"
        // is refused for its tab, and "&lt;b&gt;" counts as three characters.
        std::string rawValue;
        // The limits use different units. A name may have 200 code points, so 200 two-byte
        // characters pass at 400 bytes while 201 plain letters fail. A folder may have 4096 bytes:
        // a slash and 4095 letters pass, one letter more fails. Among numbers, one too large for a
        // double is dropped, but one that underflows is kept.
        bool kept;
    } cases[] = {
        { "a number", "nudgeSeconds", "0.25", true },
        { "a number JUCE writes with an exponent", "nudgeFineSeconds", "1.0e-05", true },
        { "a negative number", "exportLtcLevel", "-20.5", true },
        { "a number too large for a double", "songVolume", "1e2147483648", false },
        { "a number that underflows", "songVolume", "1e-4294967297", true },
        { "no number", "nudgeSeconds", "x", false },
        { "infinity", "nudgeSeconds", "inf", false },
        { "a number after a blank", "nudgeSeconds", " 1", false },
        { "a number with a plus", "nudgeSeconds", "+1", false },
        { "an empty number", "nudgeSeconds", "", false },
        { "an integer", "layoutSideWidth", "4000", true },
        { "a negative integer", "layoutLaneHeight", "-3", true },
        { "an integer with a fraction", "snapMode", "3.0", false },
        { "an integer past 32 bits", "exportWavRate", "99999999999", false },
        { "a flag set", "showPulse", "1", true },
        { "a flag clear", "showPulse", "0", true },
        { "a flag as a word", "showPulse", "true", false },
        { "a flag of 2", "showPulse", "2", false },
        { "a name", "markerNamePattern", "Cue \xc3\xa9 {n}", true },
        { "a name of escaped characters", "markerNamePattern", "&lt;b&gt; &amp; &quot;{n}&quot;", true },
        { "a name of 200 code points", "markerNamePattern", repeated ("\xc3\xa9", 200), true },
        { "a name of 201 code points", "markerNamePattern", repeated ("n", 201), false },
        { "a name with a tab", "markerNamePattern", "A&#9;B", false },
        { "a name with a line feed", "timecodeRate", "30&#10;", false },
        { "a name with a delete", "markerNamePattern", "x&#127;", false },
        { "a name of deep escaped markup", "markerNamePattern", deepMarkup, false },
        { "an empty name", "timecodeStart", "", true },
        { "a folder", "exportFolder", "/tmp/out \xc3\xa9", true },
        { "no folder", "exportFolder", "", true },
        { "a folder of 4096 bytes", "exportFolder", "/" + repeated ("f", 4095), true },
        { "a folder of 4097 bytes", "exportFolder", "/" + repeated ("f", 4096), false },
        { "a folder with a line feed", "exportFolder", "/tmp&#10;out", false },
        { "a key that is none of ours", "zz", "1", false },
        { "deep escaped markup under a key of no one's", "zz", deepMarkup, false },
        { "a key in other capitals", "NudgeSeconds", "0.5", false },
    };
    for (const auto& c : cases)
    {
        const auto read = vm_app::readSettingsText (oneValue (c.key, c.rawValue));
        // Holds for the refused values too: the file must still read, and only the key may be
        // absent. A reader that took a bad value for damage would stop here.
        ASSERT_TRUE (read.has_value()) << c.name;
        EXPECT_EQ (read->containsKey (juce::String (c.key)), c.kept) << c.name;
    }
}

TEST (SettingsText, AValueThatIsNoPlainValueIsDropped)
{
    const struct
    {
        const char* name;
        std::string values;
        // How many values survive. Text or a child element inside VALUE drops it, but blanks and
        // line ends there do not. A missing val counts as an empty string, which timecodeStart may
        // hold, so that case gives 1.
        int kept;
    } cases[] = {
        { "a value JUCE kept as a child element", "<VALUE name=\"markerNamePattern\"><b/></VALUE>", 0 },
        { "a value with text inside its element", "<VALUE name=\"markerNamePattern\" val=\"a\">b</VALUE>", 0 },
        { "a value with blanks inside its element", "<VALUE name=\"markerNamePattern\" val=\"a\">\r\n </VALUE>", 1 },
        { "a value without a name", "<VALUE val=\"1\"/>", 0 },
        { "another element of the same shape", "<VALUES name=\"showPulse\" val=\"1\"/>", 0 },
        { "a value inside another element", "<a><VALUE name=\"showPulse\" val=\"1\"/></a>", 0 },
        { "a value without val", "<VALUE name=\"timecodeStart\"/>", 1 },
    };
    for (const auto& c : cases)
    {
        // Wraps the fragment in a sound root, so the result depends on the shape of the elements
        // inside it alone.
        const auto read = vm_app::readSettingsText ("<PROPERTIES>" + c.values + "</PROPERTIES>");
        ASSERT_TRUE (read.has_value()) << c.name;
        EXPECT_EQ (read->size(), c.kept) << c.name;
    }
}

TEST (SettingsText, AKeyGivenTwiceKeepsItsLastValueInItsFirstPlace)
{
    // showPulse comes first with 1 and last with 0, around another key. The result must show its
    // first position and its last value, as juce::StringPairArray::set does when a key is already
    // present.
    const auto read = vm_app::readSettingsText ("<PROPERTIES><VALUE name=\"showPulse\" val=\"1\"/><VALUE name=\"fastAnalysis\" val=\"1\"/>"
                                                "<VALUE name=\"showPulse\" val=\"0\"/></PROPERTIES>");
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->getAllKeys().joinIntoString (","), "showPulse,fastAnalysis");
    EXPECT_EQ ((*read)["showPulse"], "0");
}

TEST (SettingsText, EntriesAreEveryKeyAPropertiesFileKeepsAndWriteBackAsTheyStood)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // Uses bare line feeds inside while the text around it uses CRLF. A writer that rebuilt the
    // element or unified its line ends would no longer match this string.
    const std::string markup = "<VALUE name=\"zzMarkup\">\n    <thing a=\"1\">text &amp; more</thing>\n  </VALUE>";
    const std::string text = declaration + "<PROPERTIES>\r\n  <VALUE name=\"zzz\" val=\"from a newer version\"/>\r\n  " + markup
                           + "\r\n  <VALUE name=\"snapRadiusPixels\" val=\"wide\"/>\r\n  <VALUE name=\"\" val=\"no name\"/>\r\n"
                             "  <OTHER name=\"other\" val=\"1\"/>\r\n  <VALUE name=\"showPulse\" val=\"1\"/>\r\n"
                             "  <VALUE name=\"showPulse\" val=\"0\"/>\r\n</PROPERTIES>\r\n";
    const auto entries = vm_app::readSettingsEntries (text);
    ASSERT_TRUE (entries.has_value());
    // Seven elements give four entries: the VALUE with an empty name and the OTHER element are
    // left out, and the two showPulse elements become one with the later value 0. The check also
    // guards the indexing in the loop below.
    ASSERT_EQ (entries->size(), 4u);
    const struct
    {
        const char* key;
        const char* value;
        // Source text of the element, filled when the value is held as markup inside it; its value
        // is then empty. For a plain value it is the other way round.
        std::string element;
    } expected[] = { { "zzz", "from a newer version", "" }, { "zzMarkup", "", markup }, { "snapRadiusPixels", "wide", "" }, { "showPulse", "0", "" } };
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ ((*entries)[i].key, expected[i].key) << i;
        EXPECT_EQ ((*entries)[i].value, expected[i].value) << expected[i].key;
        EXPECT_EQ ((*entries)[i].element, expected[i].element) << expected[i].key;
    }
    // What Velmora keeps of them: only its own keys with values of their kind.
    const auto ours = vm_app::readSettingsText (text);
    ASSERT_TRUE (ours.has_value());
    // Of the four entries, zzz and zzMarkup are unknown keys, and "wide" is no value for
    // snapRadiusPixels, so a single key is left.
    EXPECT_EQ (ours->getAllKeys().joinIntoString (","), "showPulse");

    // JUCE's own properties file reads the same keys and values from the text written back.
    const auto written = vm_app::settingsText (*entries);
    EXPECT_NE (written.find ("  " + markup + "\r\n"), std::string::npos) << written;
    const velmora::test::TempFolder folder;
    // Writes the bytes to a file and lets JUCE load them, which gives an opinion independent of
    // the functions under test. Both calls use the same file name, and the second replaces the
    // first.
    const auto juceKeys = [&folder] (const std::string& bytes) {
        const juce::File file (juce::String ((folder.path() / "juce.settings").string()));
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        juce::PropertiesFile::Options options;
        // A negative delay turns off automatic saving, so loading the file here cannot lead to a
        // rewrite on a timer.
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile properties (file, options);
        return properties.getAllProperties();
    };
    const auto original = juceKeys (text);
    // Fixes the number before the comparison. Without it, two texts that JUCE could not read at
    // all would give equal empty sets and pass.
    EXPECT_EQ (original.size(), 4);
    EXPECT_EQ (juceKeys (written), original);
}

/** The values as juce::PropertiesFile writes them to a file, read back as bytes. */
std::string juceText (const juce::StringPairArray& values)
{
    // The folder is new for each call, so the file starts out absent and holds the given values
    // alone.
    const velmora::test::TempFolder folder;
    const juce::File file (juce::String ((folder.path() / "juce.settings").string()));
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile properties (file, options);
    for (int i = 0; i < values.size(); ++i)
        properties.setValue (values.getAllKeys()[i], values.getAllValues()[i]);
    // Calls save and not saveIfNeeded, which would write nothing for an empty set because no value
    // had changed.
    EXPECT_TRUE (properties.save());
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    return bytes.toString().toStdString();
}

// Keeps the order of the list, which matters because the written bytes follow it. A repeated key
// would replace the earlier value.
juce::StringPairArray pairs (std::initializer_list<std::pair<const char*, juce::String>> list)
{
    juce::StringPairArray values;
    for (const auto& [key, value] : list)
        values.set (key, value);
    return values;
}

TEST (SettingsText, WritesTheBytesJuceWritesForAFileWithoutMarkup)
{
    // juce::PropertiesFile relies on JUCE's timers and messages, so the library must be running
    // while juceText is used.
    const juce::ScopedJuceInitialiser_GUI juce;
    const struct
    {
        const char* name;
        // Chosen for the places where an XML writer has choices: an empty set, an empty value,
        // characters that need references, line ends and tabs, and the wrapping of long names. In
        // the folder case both an ampersand and a non-ASCII letter need care.
        juce::StringPairArray values;
    } cases[] = {
        { "no values", {} },
        { "numbers, flags and names", pairs ({ { "nudgeSeconds", "0.01" }, { "showPulse", "1" }, { "markerNamePattern", "M{n}" },
                                               { "songVolume", "0.699999988079071" }, { "timecodeStart", "" } }) },
        { "characters written as references",
          pairs ({ { "markerNamePattern", juce::String::fromUTF8 ("a&b\"c'd>e \xc3\xa9 \xf0\x9f\x98\x80 `^") },
                   { "exportFolder", juce::String::fromUTF8 ("/tmp/caf\xc3\xa9 & co/\\x") } }) },
        { "line ends and a tab", pairs ({ { "markerNamePattern", "a\nb\r\tc" } }) },
        { "all of JUCE's plain characters", pairs ({ { "markerNamePattern", " .,;:-()_+=?!$#@[]/|*%~{}'\\azAZ09" } }) },
        // The name attribute of a 51-character key is 60 bytes long, of a 52-character key 61.
        { "names at and past the length where JUCE wraps the value onto a line of its own",
          pairs ({ { "aKeyOf51CharactersSoItsNameAttributeIsSixtyBytes123", "1" }, { "aKeyOf52CharactersSoItsNameAttributeIsSixtyOneBytes1", "2" } }) },
    };
    // Compares whole texts, so a difference in spacing, line ends or the form of a reference fails
    // as surely as a wrong value.
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::settingsText (c.values), juceText (c.values)) << c.name;
}

TEST (SettingsText, WhatItWritesReadsBackAndACharacterXmlCannotCarryLeavesItsKeyOut)
{
    // XML 1.0 cannot carry U+0001 even as a reference, so timecodeStart has to be dropped whole to
    // keep the file readable. U+007F is allowed, and a folder, unlike a name, may contain it.
    const auto values = pairs ({ { "nudgeSeconds", "0.125" }, { "markerNamePattern", juce::String::fromUTF8 ("<b> & \"\xf0\x9f\x98\x80\" {n}") },
                                 { "exportFolder", juce::String::fromUTF8 ("/tmp/caf\xc3\xa9 \x7f") }, { "layoutSideFolded", "1" },
                                 { "timecodeStart", "\x01" } });
    const auto text = vm_app::settingsText (values);
    EXPECT_EQ (text.find ("timecodeStart"), std::string::npos);
    const auto read = vm_app::readSettingsText (text);
    ASSERT_TRUE (read.has_value()) << text;
    // Five values went in and four come out. The dropped one is the last in the list, so positions
    // 0 to 3 still match between the two arrays in the loop below.
    ASSERT_EQ (read->size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (read->getAllValues()[i], values.getAllValues()[i]) << values.getAllKeys()[i];
}

} // namespace
