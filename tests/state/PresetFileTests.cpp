/*
 * Tests reading and writing user preset files. `BNRLPresetFile::check` decides whether a file may
 * load: name, size, UTF-8 text, well-formed XML, root and product, and at least one usable
 * setting. `loadUserPreset` and `saveUserPreset` on `BNRLProcessor` apply or write the preset and
 * return an outcome with ok, a user-facing message and the file. Rejected loads must leave the
 * processor's captured history and undo stack untouched. Saves must replace the target whole and
 * report failures with the path. Further tests cover file-name rules, the default folder, and
 * names containing markup and non-ASCII characters.
 */
#include "StateTestSupport.h"
#include "presets/PresetFile.h"
#include <gtest/gtest.h>
#include <unistd.h>

using namespace statetest;

namespace
{
// A complete preset with CRLF line ends. Cases below cut or extend it.
const juce::String validBody { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                               "<Aurolen program=\"2\" product=\"Aurolen\">\r\n"
                               "  <PARAM id=\"room\" value=\"0.7\"/>\r\n"
                               "  <PARAM id=\"direction\" value=\"-90.0\"/>\r\n"
                               "</Aurolen>\r\n" };

juce::String repeated (const char* s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return juce::String (out);
}

juce::File write (const juce::File& file, const juce::String& text)
{
    // Writes the text as is, without a byte-order mark and without changing line ends.
    file.replaceWithText (text, false, false, nullptr);
    return file;
}

struct PresetFileTest : ::testing::Test
{
    TempFolder temp;
    BNRLProcessor processor;
};
} // namespace

TEST_F (PresetFileTest, BadFilesGiveTheirSentenceAndChangeNothing)
{
    struct Case { const char* fileName; juce::String content; const char* expected; };
    // 1048577 characters, one past the 1048576 size limit.
    const juce::String big (repeated ("x", 1048577));
    // 100000 nested elements around a valid setting, to be rejected for depth rather than parsed.
    const juce::String deep ("<Aurolen>" + repeated ("<a>", 100000) + "<PARAM id=\"room\" value=\"1\"/>"
                             + repeated ("</a>", 100000) + "</Aurolen>");
    // "<Aurolen>" (9) plus 1048561 spaces plus "</Auro" (6) is exactly 1048576 characters. The
    // size limit includes that count, so this file passes the size check and fails only as
    // incomplete XML.
    const juce::String paddedToLimit ("<Aurolen>" + repeated (" ", 1048576 - 15) + "</Auro");

    // The extension check comes first and uses the name only: a valid body still fails as
    // "Lead.txt". When a foreign preset has a product name, the message uses it; otherwise it uses
    // the product attribute. Entity declarations and processing instructions count as damage.
    // Values that are not numbers or not finite, empty IDs, missing values and non-`PARAM`
    // elements do not count as settings.
    const Case cases[] = {
        { "Lead.txt", validBody, "\"Lead.txt\" is not a Gyrelle Aurolen preset. Gyrelle Aurolen presets end in .aurolenpreset." },
        { "Lead", validBody, "\"Lead\" is not a Gyrelle Aurolen preset. Gyrelle Aurolen presets end in .aurolenpreset." },
        { "Empty.aurolenpreset", "", "\"Empty.aurolenpreset\" is empty, so it was not loaded." },
        { "Big.aurolenpreset", big, "\"Big.aurolenpreset\" is too large to be a preset, so it was not loaded." },
        { "Cut.aurolenpreset", validBody.substring (0, validBody.indexOf ("direction") + 4),
          "\"Cut.aurolenpreset\" is damaged or incomplete, so it was not loaded." },
        { "CutAtRoot.aurolenpreset", validBody.upToLastOccurrenceOf ("</Aurolen>", false, false),
          "\"CutAtRoot.aurolenpreset\" is damaged or incomplete, so it was not loaded." },
        { "Trailing.aurolenpreset", validBody + "extra text",
          "\"Trailing.aurolenpreset\" is damaged or incomplete, so it was not loaded." },
        { "Trailing2.aurolenpreset", validBody + "<Aurolen/>",
          "\"Trailing2.aurolenpreset\" is damaged or incomplete, so it was not loaded." },
        { "NotXml.aurolenpreset", "room=0.5", "\"NotXml.aurolenpreset\" is damaged or incomplete, so it was not loaded." },
        { "AtLimit.aurolenpreset", paddedToLimit, "\"AtLimit.aurolenpreset\" is damaged or incomplete, so it was not loaded." },
        { "Deep.aurolenpreset", deep, "\"Deep.aurolenpreset\" is damaged or incomplete, so it was not loaded." },
        { "Entities.aurolenpreset",
          "<!DOCTYPE Aurolen [<!ENTITY a \"&a;&a;\">]><Aurolen><PARAM id=\"room\" value=\"1\" name=\"&a;\"/></Aurolen>",
          "\"Entities.aurolenpreset\" is damaged or incomplete, so it was not loaded." },
        { "Instruction.aurolenpreset", "<Aurolen><PARAM id=\"room\" value=\"1\"/><?pi x?>text</Aurolen>",
          "\"Instruction.aurolenpreset\" is damaged or incomplete, so it was not loaded." },
        { "Other.aurolenpreset", "<Vexa product=\"Vexa\" productName=\"Orvane Vexa\"><PARAM id=\"room\" value=\"1\"/></Vexa>",
          "\"Other.aurolenpreset\" is a preset for Orvane Vexa, so it was not loaded." },
        { "OtherProduct.aurolenpreset", "<Aurolen product=\"Vexa\"><PARAM id=\"room\" value=\"1\"/></Aurolen>",
          "\"OtherProduct.aurolenpreset\" is a preset for Vexa, so it was not loaded." },
        { "OtherRoot.aurolenpreset", "<Chorus><PARAM id=\"room\" value=\"1\"/></Chorus>",
          "\"OtherRoot.aurolenpreset\" is not a Gyrelle Aurolen preset, so it was not loaded." },
        { "NoParams.aurolenpreset", "<Aurolen program=\"1\"/>",
          "\"NoParams.aurolenpreset\" has no Gyrelle Aurolen settings in it, so it was not loaded." },
        { "Words.aurolenpreset",
          "<Aurolen><PARAM id=\"room\" value=\"high\"/><PARAM id=\"mix\" value=\"  \"/><PARAM id=\"\" value=\"1\"/>"
          "<PARAM id=\"focus\"/><SETTING id=\"input\" value=\"1\"/></Aurolen>",
          "\"Words.aurolenpreset\" has no Gyrelle Aurolen settings in it, so it was not loaded." },
        { "NaN.aurolenpreset", "<Aurolen><PARAM id=\"room\" value=\"nan\"/><PARAM id=\"mix\" value=\"-inf\"/></Aurolen>",
          "\"NaN.aurolenpreset\" has no Gyrelle Aurolen settings in it, so it was not loaded." },
    };

    // A non-default program, name and undo depth, so any change by a rejected load shows up.
    processor.setCurrentProgram (11);
    processor.userPresetName = "Before";
    const auto before = processor.history.capture();
    const auto undoSteps = processor.history.getStacks().undo.size();

    for (const auto& c : cases)
    {
        const auto file = write (temp[c.fileName], c.content);
        const auto outcome = processor.loadUserPreset (file);
        EXPECT_FALSE (outcome.ok) << c.fileName;
        EXPECT_EQ (outcome.message, c.expected);
        EXPECT_EQ (outcome.file, file);
        EXPECT_EQ (processor.history.capture(), before) << c.fileName;
        EXPECT_EQ (processor.history.getStacks().undo.size(), undoSteps) << c.fileName;
    }

    // A missing file and a folder that carries the preset extension give the same "could not be
    // found" sentence.
    const auto missing = processor.loadUserPreset (temp["Missing.aurolenpreset"]);
    EXPECT_EQ (missing.message, "\"Missing.aurolenpreset\" could not be found.");
    temp["Folder.aurolenpreset"].createDirectory();
    EXPECT_EQ (BNRLPresetFile::check (temp["Folder.aurolenpreset"]).message,
               "\"Folder.aurolenpreset\" could not be found.");
    EXPECT_EQ (processor.history.capture(), before);
}

TEST_F (PresetFileTest, OnlyCleanUtf8TextReachesTheParser)
{
    using namespace std::string_literals;
    const std::string body = validBody.toStdString();
    const auto damaged = [] (const char* fileName)
    { return "\"" + juce::String (fileName) + "\" is damaged or incomplete, so it was not loaded."; };

    struct Case { const char* fileName; std::string bytes; };
    // Each byte string damages the valid body in the way its name gives. All must be rejected as
    // damaged before parsing.
    const Case cases[] = {
        { "BadByte.aurolenpreset", body.substr (0, body.find ("0.7")) + "\xe8\xe8" + body.substr (body.find ("0.7")) },
        { "CutSequence.aurolenpreset", body + "<!-- \xe2\x80" },
        { "Nul.aurolenpreset", body + "\0"s + "<PARAM id=\"mix\" value=\"0\"/>" },
    };
    const auto before = processor.history.capture();
    for (const auto& c : cases)
    {
        const auto file = temp[c.fileName];
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        const auto outcome = processor.loadUserPreset (file);
        EXPECT_FALSE (outcome.ok) << c.fileName;
        EXPECT_EQ (outcome.message, damaged (c.fileName));
        EXPECT_EQ (processor.history.capture(), before) << c.fileName;
    }

    // A byte-order mark, as some editors write, is not damage.
    const auto marked = "\xef\xbb\xbf"s + body;
    const auto file = temp["Marked.aurolenpreset"];
    ASSERT_TRUE (file.replaceWithData (marked.data(), marked.size()));
    EXPECT_TRUE (processor.loadUserPreset (file).ok);
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("room")->load(), 0.7f, 1e-6f);
}

TEST_F (PresetFileTest, SaveAndLoadRoundTripWithoutMappingsOrCompareAndBypassUntouched)
{
    // The compare round trip checks that saving ignores compare slots, and that loading does not
    // disturb them.
    processor.setCurrentProgram (9);
    dragReal (processor, "height", 30.0f);
    dragReal (processor, "input", -6.5f);
    processor.selectCompareSlot (BNRLProcessor::B);
    processor.selectCompareSlot (BNRLProcessor::A);
    const auto saved = processor.history.capture().values;

    // A wrong extension is replaced, not appended. The file is written as "Lead.aurolenpreset",
    // "Lead.txt" is never created, and the preset name becomes "Lead".
    const auto outcome = processor.saveUserPreset (temp["Lead.txt"]);
    ASSERT_TRUE (outcome.ok) << outcome.message;
    EXPECT_TRUE (outcome.message.isEmpty());
    EXPECT_EQ (outcome.file, temp["Lead.aurolenpreset"]);
    EXPECT_EQ (processor.userPresetName, "Lead");
    EXPECT_FALSE (temp["Lead.txt"].exists());

    const auto text = outcome.file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.contains ("MIDI_MAPPINGS"));
    EXPECT_FALSE (text.contains ("COMPARE"));
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // The root has exactly these five attributes, in this order.
    const char* attributes[] = { "program", "product", "productName", "presetFormat", "presetName" };
    ASSERT_EQ (xml->getNumAttributes(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (xml->getAttributeName (i), attributes[i]);
    EXPECT_EQ (xml->getStringAttribute ("productName"), "Gyrelle Aurolen");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Lead");
    EXPECT_EQ (xml->getIntAttribute ("program"), 9);

    processor.resetToDefaults();
    // Bypass is turned on before loading to show that a preset never sets bypass.
    drag (processor, "bypass", 1.0f);
    processor.userPresetName.clear();
    const auto loaded = processor.loadUserPreset (outcome.file);
    ASSERT_TRUE (loaded.ok) << loaded.message;
    EXPECT_EQ (processor.userPresetName, "Lead");
    EXPECT_EQ (processor.getCurrentProgram(), 9);
    auto values = processor.history.capture().values;
    EXPECT_FLOAT_EQ (values[9], 1.0f); // bypass stays on
    values[9] = saved[9];
    for (size_t j = 0; j < values.size(); ++j)
        EXPECT_NEAR (values[j], saved[j], 1.0e-6f) << BNRLParams::ids[j];

    // The whole load, its name included, undoes as one step back to the reset state, where height
    // is 0.
    processor.history.undo();
    EXPECT_TRUE (processor.userPresetName.isEmpty());
    EXPECT_FLOAT_EQ (real (processor, "height"), 0.0f);
}

TEST_F (PresetFileTest, AcceptedFilesReadValuesLeniently)
{
    // Upper-case extension; one usable value among damaged ones; everything else returns to default.
    const auto file = write (temp["Odd.AUROLENPRESET"],
                             "<aurolen program=\"99\"><PARAM id=\"room\" value=\"5\"/><PARAM id=\"direction\" value=\"-500\"/>"
                             "<PARAM id=\"height\" value=\"nan\"/><PARAM id=\"input\" value=\"1e999\"/>"
                             "<PARAM id=\"output\" value=\"--3\"/><PARAM id=\"orbit\" value=\"2.6\"/>"
                             "<PARAM id=\"bypass\" value=\"1\"/></aurolen>");
    // These values before loading show that each setting the file lacks or damages returns to its
    // default instead of keeping its old value.
    processor.setCurrentProgram (13);
    dragReal (processor, "height", 45.0f);
    dragReal (processor, "output", 6.0f);

    const auto outcome = processor.loadUserPreset (file);
    ASSERT_TRUE (outcome.ok) << outcome.message;
    EXPECT_EQ (processor.userPresetName, "Odd");
    // Program 99 is out of range and becomes 0. Room 5 and direction −500 clamp to 1 and −180.
    // Orbit 2.6 rounds to step 3. "nan", "1e999" and "--3" are unusable and give defaults. Focus
    // is absent and takes its default, 1. Bypass stays 0.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (real (processor, "room"), 1.0f);
    EXPECT_FLOAT_EQ (real (processor, "direction"), -180.0f);
    EXPECT_FLOAT_EQ (real (processor, "height"), 0.0f);
    EXPECT_FLOAT_EQ (real (processor, "input"), 0.0f);
    EXPECT_FLOAT_EQ (real (processor, "output"), 0.0f);
    EXPECT_FLOAT_EQ (real (processor, "orbit"), 3.0f);
    EXPECT_FLOAT_EQ (real (processor, "focus"), 1.0f);
    EXPECT_FLOAT_EQ (real (processor, "bypass"), 0.0f);
    for (auto* p : processor.getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue()));
}

TEST_F (PresetFileTest, ALargeButValidFileLoads)
{
    // 20000 settings with an unknown ID make a file that is large but under the limit. Unknown IDs
    // are skipped, and the one known setting still loads.
    juce::String body ("<Aurolen>");
    body << repeated ("<PARAM id=\"unused\" value=\"1\"/>", 20000) << "<PARAM id=\"mix\" value=\"0.5\"/></Aurolen>";
    ASSERT_LT (body.length(), 1048576);
    const auto outcome = processor.loadUserPreset (write (temp["Large.aurolenpreset"], body));
    ASSERT_TRUE (outcome.ok) << outcome.message;
    EXPECT_FLOAT_EQ (real (processor, "mix"), 0.5f);
}

TEST_F (PresetFileTest, SavingCreatesMissingFoldersAndReplacesExistingFilesWhole)
{
    const auto nested = temp.folder.getChildFile ("a/b/Pad");
    auto outcome = processor.saveUserPreset (nested);
    ASSERT_TRUE (outcome.ok) << outcome.message;
    EXPECT_TRUE (temp.folder.getChildFile ("a/b/Pad.aurolenpreset").existsAsFile());

    dragReal (processor, "room", 0.8f);
    outcome = processor.saveUserPreset (nested);
    ASSERT_TRUE (outcome.ok);
    EXPECT_TRUE (BNRLPresetFile::check (outcome.file).ok);
    EXPECT_TRUE (outcome.file.loadFileAsString().contains ("value=\"0.8"));
    // No temporary file is left beside the preset.
    EXPECT_EQ (outcome.file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (outcome.file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (PresetFileTest, SaveFailuresNameThePathAndLeaveTheProcessorAlone)
{
    processor.userPresetName = "Before";

    // An empty `juce::File` means no choice was made.
    EXPECT_EQ (processor.saveUserPreset (juce::File()).message, "No file was chosen.");

    // A plain file stands where a folder must be created, so folder creation fails and the message
    // names the parent folder.
    const auto blocker = write (temp["blocker"], "a file where a folder should be");
    const auto inside = blocker.getChildFile ("Sub/Pad.aurolenpreset");
    auto outcome = processor.saveUserPreset (inside);
    EXPECT_FALSE (outcome.ok);
    EXPECT_EQ (outcome.message, "The folder " + inside.getParentDirectory().getFullPathName() + " could not be created.");

    // A folder in the way of the file: the write fails and the folder's contents survive.
    const auto inTheWay = temp["Busy.aurolenpreset"];
    ASSERT_TRUE (inTheWay.createDirectory());
    write (inTheWay.getChildFile ("keep.txt"), "keep");
    outcome = processor.saveUserPreset (inTheWay);
    EXPECT_FALSE (outcome.ok);
    EXPECT_EQ (outcome.message, "The preset could not be written to " + inTheWay.getFullPathName()
                                    + ". Check that the folder is not read-only.");
    EXPECT_EQ (inTheWay.getChildFile ("keep.txt").loadFileAsString(), "keep");
    // Failed saves leave the preset name unchanged.
    EXPECT_EQ (processor.userPresetName, "Before");
}

TEST_F (PresetFileTest, AFailedSaveIntoAReadOnlyFolderKeepsTheOldPreset)
{
    // The superuser ignores folder permissions, so the save would not fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const auto folder = temp["locked"];
    folder.createDirectory();
    ASSERT_TRUE (processor.saveUserPreset (folder.getChildFile ("Pad")).ok);
    const auto old = folder.getChildFile ("Pad.aurolenpreset").loadFileAsString();
    folder.setReadOnly (true);
    dragReal (processor, "room", 0.9f);
    const auto outcome = processor.saveUserPreset (folder.getChildFile ("Pad"));
    // Write access is restored before the checks, so the folder can be cleaned up even if an
    // expectation fails.
    folder.setReadOnly (false);
    EXPECT_FALSE (outcome.ok);
    EXPECT_TRUE (outcome.message.startsWith ("The preset could not be written to " + folder.getFullPathName()));
    EXPECT_EQ (folder.getChildFile ("Pad.aurolenpreset").loadFileAsString(), old);
}

TEST (PresetFileNames, WithExtension)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory);
    struct Case { const char* given; const char* expected; };
    // An extension of up to 15 letters is replaced: "abcdefghijklmno" goes and "abcdefghijklmnop"
    // (16) stays. An extension that is empty or contains a space or underscore is kept and the
    // preset extension appended. A matching extension in other letter case is kept as is.
    const Case cases[] = {
        { "Lead.txt", "Lead.aurolenpreset" },
        { "Lead", "Lead.aurolenpreset" },
        { "Lead.AurolenPreset", "Lead.AurolenPreset" },
        { "Take 2.final version", "Take 2.final version.aurolenpreset" },
        { "Lead.", "Lead..aurolenpreset" },
        { "Mix.abcdefghijklmno", "Mix.aurolenpreset" },
        { "Mix.abcdefghijklmnop", "Mix.abcdefghijklmnop.aurolenpreset" },
        { "Mix.v_2", "Mix.v_2.aurolenpreset" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (BNRLPresetFile::withExtension (dir.getChildFile (c.given)), dir.getChildFile (c.expected)) << c.given;
    // An empty file stays empty.
    EXPECT_EQ (BNRLPresetFile::withExtension (juce::File()), juce::File());
}

TEST (PresetFileNames, SuggestedFileNameAndDefaultFolder)
{
    // The name after the last "/" is trimmed and stripped of ':' and '?'. When nothing is left,
    // "My preset" is suggested.
    EXPECT_EQ (BNRLPresetFile::suggestedFileName ("Place / Left Ear"), "Left Ear");
    EXPECT_EQ (BNRLPresetFile::suggestedFileName ("  Init  "), "Init");
    EXPECT_EQ (BNRLPresetFile::suggestedFileName ("A / B / C:D?"), "CD");
    EXPECT_EQ (BNRLPresetFile::suggestedFileName ("Orbit / "), "My preset");
    EXPECT_EQ (BNRLPresetFile::suggestedFileName ("///"), "My preset");

    const auto folder = BNRLPresetFile::defaultFolder();
    EXPECT_EQ (folder.getFileName(), "Presets");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "Aurolen");
    // The default folder sits three levels below the user's documents folder and ends in
    // "Aurolen/Presets".
    EXPECT_EQ (folder.getParentDirectory().getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

TEST_F (PresetFileTest, NamesWithMarkupAndNonAsciiCharactersRoundTrip)
{
    // Quotes, ampersand, angle brackets and accented letters must survive in the file name and in
    // the escaped `presetName` attribute.
    const auto name = juce::String::fromUTF8 ("Tom & \"J\xc3\xa9r\xc3\xb4me\" <L\xc3\xbc" "fter>");
    dragReal (processor, "room", 0.33f);
    const auto saved = processor.saveUserPreset (temp[name]);
    ASSERT_TRUE (saved.ok) << saved.message;
    EXPECT_EQ (saved.file.getFileNameWithoutExtension(), name);

    processor.resetToDefaults();
    const auto loaded = processor.loadUserPreset (saved.file);
    ASSERT_TRUE (loaded.ok) << loaded.message;
    EXPECT_EQ (processor.userPresetName, name);
    EXPECT_NEAR (real (processor, "room"), 0.33f, 1.0e-6f);

    std::unique_ptr<juce::XmlElement> xml;
    ASSERT_TRUE (BNRLPresetFile::check (saved.file, &xml).ok);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), name);
}

TEST (PresetFileFolder, EnsureDefaultFolderCreatesItWithItsParents)
{
    const TempFolder home;
    const juce::String oldHome (std::getenv ("HOME"));
    // HOME is pointed at a temporary folder so that the documents folder, and the created preset
    // folder, land inside it.
    setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1);
    const auto folder = BNRLPresetFile::ensureDefaultFolder();
    const bool created = folder.isDirectory();
    const bool underHome = folder.isAChildOf (home.folder);
    // HOME is restored before any assertion so that a failure cannot leave it changed for later
    // tests.
    setenv ("HOME", oldHome.toRawUTF8(), 1);

    EXPECT_TRUE (created);
    EXPECT_TRUE (underHome);
    EXPECT_TRUE (folder.getFullPathName().endsWith ("Orvane/Aurolen/Presets"));
}
