/*
 * Tests the editor's preset, settings and per-control MIDI menus. Each test builds a menu through
 * EditorTestAccess, flattens the juce::PopupMenu into Item records and checks ids, labels and the
 * tick and enable flags. It then chooses items by id and checks that the processor and editor
 * follow. Each test opens a fresh editor on the fixture's processor and rebuilds the menu after
 * every choice, because an Item list is only a snapshot. The head test also drops files and waits
 * for the head loader to go idle before reading the menu again. The last tests open the notices
 * overlay, the update card and the in-window file browser.
 */
#include "EditorFixture.h"
#include "support/EditorTestAccess.h"

#include "presets/PresetFile.h"
#include "presets/Presets.h"
#include "support/FakeSofa.h"
#include "support/MidiLearnTestAccess.h"
#include "update/UpdateOverlay.h"

namespace
{
// A copy of one menu entry's fields, so menus can still be compared once the PopupMenu is gone.
// The submenu flag records only whether a submenu exists, not what it holds.
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked, submenu, separator, header;
};

// Visits the top level only, because MenuItemIterator does not search recursively by default.
// Callers reach entries inside a submenu through submenu() first.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        items.push_back ({ i.itemID, i.text, i.isEnabled, i.isTicked, i.subMenu != nullptr, i.isSeparator,
                           i.isSectionHeader });
    }
    return items;
}

// Returns the submenu of the first top-level entry whose text matches exactly. It returns null
// when no entry matches or the matching entry has no submenu. The pointer lives only as long as
// menu does.
const juce::PopupMenu* submenu (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name)
            return it.getItem().subMenu.get();
    return nullptr;
}

// Suffix that the editor adds to several labels; the expected texts below join it on so they
// compare byte for byte.
const juce::String dots = juce::String::fromUTF8 ("\xe2\x80\xa6");
} // namespace

// Factory ids are the program index plus one, so setting program 2 should tick id 3, the second
// entry inside Orbit. Ids from 20000 up are the extra main-menu commands, which appear only when
// buildMainMenu is given true.
TEST_F (EditorTest, PresetMenuGroupsFactoryPresetsAndListsUserFilesNaturally)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    processor->setCurrentProgram (2);
    const auto menu = in.buildMainMenu (true);
    const auto top = itemsOf (menu);

    // Uncategorised presets first, under their full names; the current one is ticked.
    const auto& presets = BNRLPresets::all();
    ASSERT_FALSE (top.empty());
    EXPECT_EQ (top[0].id, 1);
    EXPECT_EQ (top[0].text, presets[0].name);
    EXPECT_FALSE (top[0].ticked);

    const auto* orbit = submenu (menu, "Orbit");
    ASSERT_NE (orbit, nullptr);
    const auto orbitItems = itemsOf (*orbit);
    ASSERT_FALSE (orbitItems.empty());
    EXPECT_EQ (orbitItems[0].text, "Slow Circle");
    EXPECT_EQ (orbitItems[0].id, 2);
    EXPECT_EQ (orbitItems[1].id, 3);
    EXPECT_TRUE (orbitItems[1].ticked);
    EXPECT_FALSE (orbitItems[0].ticked);

    const auto* user = submenu (menu, "User");
    ASSERT_NE (user, nullptr);
    // With an empty presets folder the User submenu holds a single disabled placeholder whose id
    // is -1.
    const auto none = itemsOf (*user);
    ASSERT_EQ (none.size(), 1u);
    EXPECT_EQ (none[0].text, "No saved presets yet");
    EXPECT_EQ (none[0].id, -1);
    EXPECT_FALSE (none[0].enabled);

    // Keeps only the extra commands and skips factory ids and user ids (10000 up), so their order
    // is checked without depending on how many presets exist.
    std::vector<std::pair<int, juce::String>> mainItems;
    for (const auto& i : top)
        if (i.id >= 20000)
            mainItems.emplace_back (i.id, i.text);
    const std::vector<std::pair<int, juce::String>> expected {
        { 20001, "Reset to default" }, { 20002, "Save preset" + dots },    { 20003, "Load preset" + dots },
        { 20004, "Open presets folder" }, { 20005, "Check for updates" + dots },
    };
    EXPECT_EQ (mainItems, expected);

    // Built with false, the menu must hold no id of 20000 or above.
    const auto field = itemsOf (in.buildMainMenu (false));
    for (const auto& i : field)
        EXPECT_LT (i.id, 20000) << i.text;
}

// Three files are saved from one editor and read by a second one, so the menu lists them on
// rebuild. The .txt file checks that other files in the folder are left out. Sorting is natural
// and ignores case: a2, then A10, then b. User ids are 10000 plus the position in that order, so
// 10002 picks b, and 10007 lies past the three files and changes nothing.
TEST_F (EditorTest, UserPresetsSortNaturallyAndLoadByIndex)
{
    auto folder = BNRLPresetFile::ensureDefaultFolder();
    processor->setCurrentProgram (8);
    {
        auto editor = openEditor();
        EditorTestAccess in (*editor);
        for (const char* name : { "b", "A10", "a2" })
            ASSERT_TRUE (in.savePresetFile (folder.getChildFile (juce::String (name) + ".aurolenpreset")));
    }
    folder.getChildFile ("notes.txt").replaceWithText ("not a preset");

    auto editor = openEditor();
    EditorTestAccess in (*editor);
    // Marks A10 as the loaded preset. The menu then ticks it and ticks no factory entry.
    processor->userPresetName = "A10";
    const auto menu = in.buildMainMenu (false);
    const auto user = itemsOf (*submenu (menu, "User"));
    ASSERT_EQ (user.size(), 3u);
    EXPECT_EQ (user[0].text, "a2");
    EXPECT_EQ (user[1].text, "A10");
    EXPECT_EQ (user[2].text, "b");
    EXPECT_EQ (user[0].id, 10000);
    EXPECT_EQ (user[2].id, 10002);
    EXPECT_TRUE (user[1].ticked);
    EXPECT_FALSE (user[0].ticked);
    // A user preset loaded: no factory item is ticked.
    for (const auto& i : itemsOf (menu))
        EXPECT_FALSE (i.ticked) << i.text;

    // Program 0 is set first so that the later choice of factory id 5 visibly moves to program 4
    // and the tag returns to FACTORY.
    processor->setCurrentProgram (0);
    in.chooseMainItem (10002);
    EXPECT_EQ (processor->userPresetName, "b");
    EXPECT_EQ (in.presetField().tag, "USER");
    in.chooseMainItem (10007); // out of range: nothing
    EXPECT_EQ (processor->userPresetName, "b");

    in.chooseMainItem (5);
    EXPECT_EQ (processor->getCurrentProgram(), 4);
    EXPECT_EQ (in.presetField().tag, "FACTORY");
}

// Window-size ids are 100 plus the percentage, e.g. 175 for 75 % and 300 for 200 %. Sizes scale a
// 960 by 600 canvas: at 75 % that is 720 by 450, and adding the title bar gives a height of 482.
TEST_F (EditorTest, SettingsMenuOffersSizesMidiNoticesAndAbout)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    const auto menu = in.buildSettingsMenu();
    const auto* sizes = submenu (menu, "Window size");
    ASSERT_NE (sizes, nullptr);
    const auto sizeItems = itemsOf (*sizes);
    ASSERT_EQ (sizeItems.size(), 5u);
    const int ids[] = { 175, 200, 225, 250, 300 };
    const char* texts[] = { "75 %", "100 %", "125 %", "150 %", "200 %" };
    // A size is offered when the window and a 32-point title bar fit the display's free area.
    const int widths[] = { 720, 960, 1200, 1440, 1920 }, heights[] = { 482, 632, 782, 932, 1232 };
    // With no primary display, every size counts as fitting.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (sizeItems[i].id, ids[i]);
        EXPECT_EQ (sizeItems[i].text, texts[i]);
        EXPECT_EQ (sizeItems[i].ticked, i == 1);
        const bool fits = display == nullptr
                          || (display->userArea.getWidth() >= widths[i] && display->userArea.getHeight() >= heights[i]);
        EXPECT_EQ (sizeItems[i].enabled, i == 1 || fits) << texts[i] << ": the current size stays enabled";
    }

    const auto top = itemsOf (menu);
    auto find = [&top] (const juce::String& text) -> const Item*
    {
        for (const auto& i : top)
            if (i.text == text)
                return &i;
        return nullptr;
    };
    // In the settings menu, id 1 is About and id 2 clears all MIDI mappings. Id 2 is disabled
    // while nothing is mapped. The learn hint and the version line are disabled labels.
    ASSERT_NE (find ("MIDI"), nullptr);
    EXPECT_TRUE (find ("MIDI")->header);
    ASSERT_NE (find ("Right-click a control to learn it"), nullptr);
    EXPECT_FALSE (find ("Right-click a control to learn it")->enabled);
    ASSERT_NE (find ("Clear all MIDI mappings"), nullptr);
    EXPECT_EQ (find ("Clear all MIDI mappings")->id, 2);
    EXPECT_FALSE (find ("Clear all MIDI mappings")->enabled) << "nothing mapped yet";
    EXPECT_NE (find ("Third-party notices" + dots), nullptr);
    ASSERT_NE (find ("About Gyrelle Aurolen" + dots), nullptr);
    EXPECT_EQ (find ("About Gyrelle Aurolen" + dots)->id, 1);
    ASSERT_NE (find ("Version " AUROLEN_VERSION), nullptr);
    EXPECT_FALSE (find ("Version " AUROLEN_VERSION)->enabled);
    // The update check compares against the same version the build was made with.
    EXPECT_EQ (in.updates().getVersionText(), AUROLEN_VERSION);

    // Choosing 300 selects 200 %, so the width becomes 960 times 2, which is 1920, and the rebuilt
    // menu ticks the last size.
    in.chooseSettingsItem (300);
    EXPECT_EQ (editor->getWidth(), 1920);
    EXPECT_TRUE (itemsOf (*submenu (in.buildSettingsMenu(), "Window size"))[4].ticked);
}

// A fake SOFA converter loads files written by FakeSofa and refuses other content with
// FakeSofa::refusal. Head ids are 1001 for the built-in head, 1002 for the load item, 1010 for the
// first file in the heads folder, and 1020 and 1021 for the equalisation choices. settle() waits
// up to 60 s for the head loader to go idle, then ticks the editor so the field and the notice
// pick up the result.
TEST_F (EditorTest, SettingsMenuAndDropsChooseTheHeadTheFooterNamesItAndRefusalsAreNotices)
{
    bnrltest::FakeSofa fake;
    processor->heads.useConverter (fake.converter());
    const auto folder = home.getFile().getChildFile ("heads");
    ASSERT_TRUE (folder.createDirectory());
    const auto mine = bnrltest::FakeSofa::write (folder, "mine.sofa", "Mine");
    auto editor = openEditor();
    EditorTestAccess in (*editor);

    struct Expected
    {
        juce::String text;
        int id;
        bool ticked;
    };
    auto checkHeadItems = [&in] (std::vector<Expected> expected)
    {
        const auto items = itemsOf (in.buildSettingsMenu());
        for (const auto& e : expected)
        {
            const auto found = std::find_if (items.begin(), items.end(), [&e] (const Item& i) { return i.text == e.text; });
            ASSERT_NE (found, items.end()) << e.text;
            EXPECT_EQ (found->id, e.id) << e.text;
            EXPECT_EQ (found->ticked, e.ticked) << e.text;
        }
    };
    auto settle = [&] { ASSERT_TRUE (processor->heads.waitUntilIdle (60000)); tick (*editor, 0.05); };

    checkHeadItems ({ { "Head: Built-in (KEMAR)", 1001, true }, { "Load SOFA file" + dots, 1002, false },
                      { "Equalise: diffuse field", 1020, true }, { "Equalise: none", 1021, false } });
    EXPECT_EQ (in.headField().shownName(), juce::String ("Built-in (KEMAR)"));

    // A drag is accepted when at least one of its files is usable, so the mixed list is taken and
    // the WAV alone is not.
    EXPECT_TRUE (editor->isInterestedInFileDrag ({ "/a/song.wav", mine.getFullPathName() }));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ "/a/song.wav" }));
    editor->filesDropped ({ mine.getFullPathName() }, 10, 10);
    settle();
    EXPECT_EQ (in.headField().shownName(), juce::String ("Mine"));
    EXPECT_FALSE (in.headField().showsLoading());
    checkHeadItems ({ { "Head: Built-in (KEMAR)", 1001, false }, { "mine.sofa", 1010, true } });

    // Equalisation is chosen apart from the head. Switching to none keeps mine.sofa ticked, and it
    // is still none after going to 1001 and back to 1010.
    in.chooseSettingsItem (1021);
    settle();
    checkHeadItems ({ { "Equalise: diffuse field", 1020, false }, { "Equalise: none", 1021, true }, { "mine.sofa", 1010, true } });
    in.chooseSettingsItem (1001);
    settle();
    checkHeadItems ({ { "Head: Built-in (KEMAR)", 1001, true }, { "mine.sofa", 1010, false } });
    EXPECT_EQ (in.headField().shownName(), juce::String ("Built-in (KEMAR)"));
    in.chooseSettingsItem (1010);
    settle();
    EXPECT_EQ (in.headField().shownName(), juce::String ("Mine"));
    EXPECT_EQ (processor->heads.choice().equalisation, HeadLoader::Equalisation::none);

    // A refused file keeps the head and says why, once.
    EXPECT_FALSE (in.headNotice().isVisible());
    // The fake converter rejects this content. The drop must leave Mine loaded and show the
    // refusal sentence until the notice is dismissed.
    const auto bad = folder.getChildFile ("bad.sofa");
    bad.replaceWithText ("hello");
    editor->filesDropped ({ bad.getFullPathName() }, 10, 10);
    settle();
    EXPECT_TRUE (in.headNotice().isVisible());
    EXPECT_EQ (in.headNotice().sentence(), juce::String (bnrltest::FakeSofa::refusal));
    EXPECT_EQ (in.headField().shownName(), juce::String ("Mine"));
    in.headNotice().dismiss();
    tick (*editor, 0.05);
    EXPECT_FALSE (in.headNotice().isVisible());
}

// An unknown parameter id gives an empty learn menu. A real one gives a header with the parameter
// name, id 1 to start or cancel learning, a mapping line that is disabled while unmapped and later
// becomes the forget choice 2, and id 3 as the fifth entry. There is one learn target at a time,
// so choosing learn on focus moves it away from room. The knobs show the change after the next
// timer callback.
TEST_F (EditorTest, LearnMenuMapsForgetsAndMovesTheTarget)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    EXPECT_EQ (in.learnMenuFor ("nonsense").getNumItems(), 0);

    auto items = itemsOf (in.learnMenuFor ("room"));
    ASSERT_EQ (items.size(), 5u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, processor->parameters.getParameter ("room")->getName (32));
    EXPECT_EQ (items[1].id, 1);
    EXPECT_EQ (items[1].text, "MIDI Learn");
    EXPECT_EQ (items[2].text, "No MIDI controller mapped");
    EXPECT_FALSE (items[2].enabled);
    EXPECT_EQ (items[4].id, 3);

    // Learning the first control, then choosing MIDI Learn on a second moves the target.
    in.learnChosen ("room", 1);
    EXPECT_EQ (itemsOf (in.learnMenuFor ("room"))[1].text, "Cancel MIDI Learn");
    in.learnChosen ("focus", 1);
    EXPECT_EQ (in.learnTarget(), "focus");
    editor->timerCallback();
    EXPECT_TRUE (in.focus().learning);
    EXPECT_FALSE (in.room().learning);

    // A controller arrives: the editor completes the mapping for its target.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 64), 0);
    processor->midiLearn.processMidi (midi);
    MidiLearnTestAccess::tick (processor->midiLearn);
    EXPECT_TRUE (in.learnTarget().isEmpty());
    int cc = -1, channel = -1;
    ASSERT_TRUE (processor->midiLearn.getMappingFor ("focus", cc, channel));
    EXPECT_EQ (cc, 74);
    EXPECT_EQ (channel, 1);

    items = itemsOf (in.learnMenuFor ("focus"));
    EXPECT_EQ (items[2].text, "Forget CC 74 (channel 1)");
    EXPECT_TRUE (items[2].enabled);
    // Settings id 2, which clears all mappings, is enabled now that one mapping exists.
    const auto settings = itemsOf (in.buildSettingsMenu());
    for (const auto& i : settings)
    {
        if (i.id == 2)
        {
            EXPECT_TRUE (i.enabled);
        }
    }

    // Choice 2 on a mapped control removes its mapping.
    in.learnChosen ("focus", 2);
    EXPECT_FALSE (processor->midiLearn.getMappingFor ("focus", cc, channel));
}

// The notices entry acts through its action callback rather than an id. Running it shows the
// overlay over the editor's whole local bounds, with the notices text loaded.
TEST_F (EditorTest, NoticesItemOpensTheOverlay)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    const auto menu = in.buildSettingsMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Third-party notices" + dots)
        {
            ASSERT_TRUE (it.getItem().action != nullptr);
            it.getItem().action();
        }
    EXPECT_TRUE (in.notices().isVisible());
    ASSERT_NE (in.notices().textView, nullptr);
    EXPECT_TRUE (in.notices().textView->getText().contains ("DM Sans"));
    EXPECT_EQ (in.notices().getBounds(), editor->getLocalBounds());
}

// The manual URL must equal the site URL plus the manual page path; both come from build-time
// macros.
TEST (EditorHelp, OpensTheManualPageOnTheMakersSite)
{
    EXPECT_EQ (juce::String (AUROLEN_MANUAL_URL), juce::String (AUROLEN_WEB_URL) + "/gyrelle-aurolen-manual");
}

// Gives the update controller an UpdateAvailable verdict so the card appears. The card's notes
// must use the kit's regular 14-point face, not the default sans serif. The file-browser half runs
// only where no platform dialog exists. There the chooser must be an in-window
// FileChooserDialogBox child that uses the editor's look and feel and fits inside it.
TEST_F (EditorTest, UpdateCardNotesAndTheFallbackFileBrowserWearTheKit)
{
    auto editor = openEditor();
    EditorTestAccess in (*editor);
    using orvane::update::Verdict;
    Verdict v;
    v.kind = Verdict::UpdateAvailable;
    v.key = "Aurolen";
    v.name = "Gyrelle Aurolen";
    v.notes = "Smoother orbits.";
    v.version = *orvane::update::Version::parse ("9.0.0");
    in.updates().checked (v, "linux-x86_64", {});
    auto* card = in.updates().getOverlay();
    ASSERT_NE (card, nullptr);
    ASSERT_TRUE (card->notes.isVisible());
    EXPECT_EQ (card->notes.getFont().getTypefaceName(), in.fonts().get (false, 14.0f, 0.0f).getTypefaceName());
    EXPECT_NE (card->notes.getFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    in.updates().close();

    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own file dialog is used here";
    in.launchLoadChooser();
    juce::FileChooserDialogBox* box = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* b = dynamic_cast<juce::FileChooserDialogBox*> (child))
            box = b;
    ASSERT_NE (box, nullptr) << "the file browser opens inside the window";
    EXPECT_EQ (&box->getLookAndFeel(), &in.lookAndFeel());
    EXPECT_TRUE (editor->getLocalBounds().contains (box->getBounds()));
    // Drops the chooser while the editor is still alive.
    in.chooser().reset();
}
