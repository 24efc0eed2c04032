// The header keys' actions, the three popup menus, the file dialogs and the message boxes.
#include "editor/PyrelEditor.h"

#include "editor/RecentHeads.h"
#include "editor/WindowSize.h"
#include "kit/Palette.h"
#include "presets/PresetFile.h"
#include "presets/Presets.h"

namespace
{
// Appended to the labels of menu items that open a dialog.
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
// User preset ids start here, while built-in presets use index + 1, so chooseMainItem can treat 1
// to 9999 as built-in and 10000 to 20000 as user presets.
constexpr int userBase = 10000;
// Settings menu: window sizes use 100 + percent, so the head's items start well above them.
constexpr int builtInHeadId = 1001, loadHeadId = 1002, recentHeadBase = 1010, diffuseId = 1020, flatId = 1021;

// Drops everything up to and including the first " / ", for example "Rooms / Hall" becomes "Hall";
// a name without that separator comes back unchanged.
juce::String afterCategory (const juce::String& name)
{
    const int cut = name.indexOf (" / ");
    return cut >= 0 ? name.substring (cut + 3) : name;
}
} // namespace

// Dispatches on the key's name; a name that matches no branch does nothing.
void PyrelEditor::headerKeyClicked (const juce::String& name)
{
    if (name == "Menu")
        showPresetMenu (true, menuKey);
    else if (name == "Save")
        launchSaveChooser();
    else if (name == "Previous preset")
        stepPreset (-1);
    else if (name == "Next preset")
        stepPreset (1);
    else if (name == "A")
        processor.selectCompareSlot (BNRLProcessor::A);
    else if (name == "B")
        processor.selectCompareSlot (BNRLProcessor::B);
    else if (name == "A>B")
        processor.copyAToB();
    else if (name == "Undo")
        processor.history.undo();
    else if (name == "Redo")
        processor.history.redo();
    else if (name == "Settings")
        showSettingsMenu();
    else if (name == "Help")
        juce::URL (AUROLEN_MANUAL_URL).launchInDefaultBrowser();
    // Runs after every branch, including names that matched none.
    refreshKeys();
}

void PyrelEditor::stepPreset (int delta)
{
    const auto& order = BNRLPresets::menuOrder();
    const int n = (int) order.size();
    if (n == 0)
        return;

    int target = 0;
    // A loaded user preset has no position in the order, so stepping backwards (or by zero) jumps
    // to the last entry and stepping forwards jumps to the first.
    if (processor.userPresetName.isNotEmpty())
        target = delta < 1 ? order.back() : order.front();
    else
    {
        const auto found = std::find (order.begin(), order.end(), processor.getCurrentProgram());
        // A current program that is missing from the order is treated as position 0.
        const int p = found == order.end() ? 0 : (int) std::distance (order.begin(), found);
        // The double modulo keeps negative steps in range: with n = 5, p = 0 and delta = -1, -1 %
        // 5 is -1, adding 5 gives 4, and 4 % 5 selects the last entry.
        target = order[(size_t) (((p + delta) % n + n) % n)];
    }
    processor.setCurrentProgram (target);
    refreshKeys();
}

juce::PopupMenu::Options PyrelEditor::menuOptions (juce::Component& anchor)
{
    // Falls back to a scale of 1 when no look and feel exists, so items are 28 px high by default.
    const float scale = lookAndFeel != nullptr ? lookAndFeel->menuScale : 1.0f;
    return juce::PopupMenu::Options()
        .withTargetComponent (this)
        .withStandardItemHeight (juce::roundToInt (28.0f * scale))
        .withTargetScreenArea (anchor.getScreenBounds());
}

// Presets without a category go on the top level, and categorised presets go into submenus that
// appear in the order each category is first met.
juce::PopupMenu PyrelEditor::buildMainMenu (bool withMainItems)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel.get());

    const auto& presets = BNRLPresets::all();
    juce::StringArray categories;
    std::vector<juce::PopupMenu> submenus;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const juce::String name (presets[i].name);
        // A built-in preset is ticked only while no user preset is active.
        const bool ticked = processor.userPresetName.isEmpty() && (int) i == processor.getCurrentProgram();
        const auto category = BNRLPresets::categoryOf (presets[i]);
        if (category.isEmpty())
        {
            // Ids are index + 1 because a dismissed popup menu reports 0, which chooseMainItem
            // ignores.
            menu.addItem ((int) i + 1, name, true, ticked);
            continue;
        }
        int index = categories.indexOf (category);
        if (index < 0)
        {
            categories.add (category);
            submenus.emplace_back();
            index = categories.size() - 1;
        }
        submenus[(size_t) index].addItem ((int) i + 1, afterCategory (name), true, ticked);
    }
    menu.addSeparator();
    for (int c = 0; c < categories.size(); ++c)
        menu.addSubMenu (categories[c], submenus[(size_t) c]);

    // The list is rebuilt on every call, so a stale index from an older menu cannot refer to a
    // file that was removed since.
    userPresetFiles.clear();
    const auto folder = BNRLPresetFile::defaultFolder();
    if (folder.isDirectory())
        userPresetFiles = folder.findChildFiles (juce::File::findFiles, false, "*.aurolenpreset",
                                                 juce::File::FollowSymlinks::yes);
    // Case-insensitive natural ordering, so "Pad 2" sorts before "Pad 10".
    std::sort (userPresetFiles.begin(), userPresetFiles.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compareNatural (b.getFileName(), false) < 0; });

    juce::PopupMenu user;
    for (int k = 0; k < userPresetFiles.size(); ++k)
    {
        const auto name = userPresetFiles[k].getFileNameWithoutExtension();
        user.addItem (userBase + k, name, true, name == processor.userPresetName);
    }
    if (userPresetFiles.isEmpty())
        user.addItem (-1, "No saved presets yet", false, false);
    menu.addSeparator();
    menu.addSubMenu ("User", user);

    if (withMainItems)
    {
        menu.addSeparator();
        // These fixed action ids sit above the user-preset range that chooseMainItem checks first.
        menu.addItem (20001, "Reset to default");
        menu.addItem (20002, "Save preset" + ellipsis);
        menu.addItem (20003, "Load preset" + ellipsis);
        menu.addItem (20004, "Open presets folder");
        menu.addSeparator();
        menu.addItem (20005, "Check for updates" + ellipsis);
    }
    return menu;
}

void PyrelEditor::showPresetMenu (bool withMainItems, juce::Component& anchor)
{
    // The menu returns asynchronously, so the callback checks that the editor still exists before
    // handling the choice.
    juce::Component::SafePointer<PyrelEditor> self (this);
    buildMainMenu (withMainItems).showMenuAsync (menuOptions (anchor), [self] (int id)
    {
        if (self != nullptr)
            self->chooseMainItem (id);
    });
}

void PyrelEditor::chooseMainItem (int id)
{
    if (id < 1)
        return;
    // Ids 1 to 9999 select built-in program id - 1.
    if (id <= 9999)
        processor.setCurrentProgram (id - 1);
    else if (id <= 20000)
    {
        // A user id outside the current file list is ignored.
        const int k = id - userBase;
        if (k >= 0 && k < userPresetFiles.size())
            loadPresetFile (userPresetFiles[k]);
    }
    else if (id == 20001)
        processor.resetToDefaults();
    else if (id == 20002)
        launchSaveChooser();
    else if (id == 20003)
        launchLoadChooser();
    else if (id == 20004)
        BNRLPresetFile::ensureDefaultFolder().startAsProcess();
    else if (id == 20005)
        updates.checkNow();
    refreshKeys();
}

juce::PopupMenu PyrelEditor::buildSettingsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel.get());
    // A window 1.25 times canvasWidth wide gives a current scale of 1.25.
    const float current = (float) getWidth() / (float) canvasWidth;

    juce::PopupMenu sizes;
    for (const float s : windowsize::scales)
    {
        // Item ids are 100 + percent: a scale of 1.25 gives p = 125 and id 225, which
        // chooseSettingsItem turns back into 1.25.
        const int p = juce::roundToInt (100.0f * s);
        // The 0.01 tolerance absorbs rounding between the actual width and the listed scale.
        const bool ticked = std::abs (current - s) < 0.01f;
        sizes.addItem (p + 100, juce::String (p) + " %", ticked || sizeFits (s), ticked);
    }
    menu.addSubMenu ("Window size", sizes);

    menu.addSeparator();
    addHeadItems (menu);

    menu.addSeparator();
    menu.addSectionHeader ("MIDI");
    menu.addItem (-1, "Right-click a control to learn it", false, false);
    bool anyMapping = false;
    // Parameters without an ID fail the cast and are skipped, and the loop only asks whether any
    // parameter with an ID has a mapping.
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
        {
            int cc = -1, channel = -1;
            anyMapping = anyMapping || processor.midiLearn.getMappingFor (withId->paramID, cc, channel);
        }
    // Disabled when no parameter has a mapping.
    menu.addItem (2, "Clear all MIDI mappings", anyMapping, false);

    menu.addSeparator();
    orvanenotices::addMenuItem (menu, notices);

    menu.addSeparator();
    menu.addItem (1, "About Gyrelle Aurolen" + ellipsis);
    // A disabled, informational item; the version macro is joined to the literal at compile time.
    menu.addItem (-1, "Version " AUROLEN_VERSION, false, false);
    return menu;
}

void PyrelEditor::addHeadItems (juce::PopupMenu& menu)
{
    const auto view = processor.heads.view();
    // Head ids 1001, 1002, 1010 + k, 1020 and 1021 sit above the window-size ids 100 + percent.
    menu.addItem (builtInHeadId, juce::String ("Head: ") + HeadLoader::builtInName, true, view.builtInPlaying);
    menu.addItem (loadHeadId, "Load SOFA file" + ellipsis);
    // Reloaded on every build, so the member matches the menu that chooseSettingsItem will answer.
    recentHeads = RecentHeads::load (settingsName);
    for (int k = 0; k < recentHeads.size(); ++k)
    {
        const juce::File file (recentHeads[k]);
        // A recent entry is ticked only when the built-in head is not playing and its path equals
        // the playing choice exactly.
        const bool playing = ! view.builtInPlaying && view.choice.path == recentHeads[k];
        // Entries whose file no longer exists are listed but disabled.
        menu.addItem (recentHeadBase + k, file.getFileName(), file.existsAsFile(), playing);
    }
    const bool flat = view.choice.equalisation == HeadLoader::Equalisation::none;
    // Diffuse-field is ticked whenever equalisation is anything other than none.
    menu.addItem (diffuseId, "Equalise: diffuse field", true, ! flat);
    menu.addItem (flatId, "Equalise: none", true, flat);
}

void PyrelEditor::showSettingsMenu()
{
    juce::Component::SafePointer<PyrelEditor> self (this);
    buildSettingsMenu().showMenuAsync (menuOptions (settingsKey), [self] (int id)
    {
        if (self != nullptr)
            self->chooseSettingsItem (id);
    });
}

void PyrelEditor::chooseSettingsItem (int id)
{
    if (id < 1)
        return;
    auto& heads = processor.heads;
    // The head branches come before the final id > 100 branch because their ids, from 1001 upward,
    // are also above 100 and would otherwise be read as window sizes.
    if (id == 2)
        processor.midiLearn.clearAllMappings();
    else if (id == 1)
        showAbout();
    else if (id == builtInHeadId)
        heads.useBuiltIn();
    else if (id == loadHeadId)
        launchHeadChooser();
    else if (id >= recentHeadBase && id < recentHeadBase + recentHeads.size())
        heads.loadFile (juce::File (recentHeads[id - recentHeadBase]), heads.choice().equalisation);
    else if (id == diffuseId || id == flatId)
        heads.setEqualisation (id == flatId ? HeadLoader::Equalisation::none : HeadLoader::Equalisation::diffuseField);
    else if (id > 100)
        setScale ((float) (id - 100) / 100.0f);
}

juce::PopupMenu PyrelEditor::learnMenuFor (const juce::String& parameterId) const
{
    juce::PopupMenu menu;
    auto* parameter = processor.parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return menu;
    menu.setLookAndFeel (lookAndFeel.get());

    // The parameter name is cut to at most 32 characters.
    menu.addSectionHeader (parameter->getName (32));
    // Item 4 cancels learning when this parameter is the one waiting, item 1 starts learning
    // otherwise, item 2 forgets the mapping and item 3 clears every mapping.
    if (learnTarget == parameterId)
        menu.addItem (4, "Cancel MIDI Learn");
    else
        menu.addItem (1, "MIDI Learn");

    int cc = -1, channel = -1;
    if (processor.midiLearn.getMappingFor (parameterId, cc, channel))
        menu.addItem (2, "Forget CC " + juce::String (cc) + " (channel " + juce::String (channel) + ")");
    else
        menu.addItem (2, "No MIDI controller mapped", false, false);
    menu.addSeparator();
    menu.addItem (3, "Clear all MIDI mappings");
    return menu;
}

void PyrelEditor::showLearnMenu (const juce::String& parameterId)
{
    auto menu = learnMenuFor (parameterId);
    if (menu.getNumItems() == 0)
        return;
    const float scale = lookAndFeel != nullptr ? lookAndFeel->menuScale : 1.0f;
    // The menu opens at a 1 x 1 area under the mouse, because it is opened from a right-click
    // rather than from a key.
    const auto mouse = juce::Desktop::getMousePosition();
    juce::Component::SafePointer<PyrelEditor> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withStandardItemHeight (juce::roundToInt (28.0f * scale))
                            .withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 }),
                        [self, parameterId] (int id)
                        {
                            if (self != nullptr)
                                self->learnChosen (parameterId, id);
                        });
}

void PyrelEditor::learnChosen (const juce::String& parameterId, int id)
{
    auto& learn = processor.midiLearn;
    switch (id)
    {
        case 1:
            if (parameterId.isNotEmpty())
            {
                // The target is recorded before learning starts; an empty parameter ID starts
                // nothing.
                learnTarget = parameterId;
                learn.startLearn();
            }
            break;
        case 2:
            if (parameterId.isNotEmpty())
                learn.removeMapping (parameterId);
            break;
        case 3:
            learn.clearAllMappings();
            break;
        case 4:
            cancelLearning();
            break;
        default:
            break;
    }
}

void PyrelEditor::launchChooser (const ChooserRequest& request, std::function<void (const juce::File&)> onChosen)
{
    // With the editor as parent, the framework's own browser (used where the desktop has no file
    // dialog) opens inside the window and takes its look and feel.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.initial, request.patterns, true, false, this);
    // The callback runs only if the editor still exists and a file was chosen, since a cancelled
    // dialog yields an empty File.
    juce::Component::SafePointer<PyrelEditor> self (this);
    chooser->launchAsync (request.flags, [self, onChosen] (const juce::FileChooser& fc)
    {
        const auto result = fc.getResult();
        if (self != nullptr && result != juce::File())
            onChosen (result);
    });
    // Runs straight after launching, so a dialog box just added as a child is restyled and
    // resized; when no such child exists, nothing changes.
    fitFileBrowser();
}

void PyrelEditor::fitFileBrowser()
{
    for (auto* child : getChildren())
    {
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (child))
        {
            box->setBackgroundColour (pyrel::palette().panel);
            // The box is at most 600 x 500 and otherwise leaves a 12 px margin on every side; for
            // example, a 500 px wide window gives a 476 px wide box, centred.
            box->setBounds (getLocalBounds().withSizeKeepingCentre (juce::jmin (600, getWidth() - 24),
                                                                    juce::jmin (500, getHeight() - 24)));
        }
    }
}

void PyrelEditor::launchSaveChooser()
{
    // The default folder is created if it is missing, and the suggested file name comes from the
    // current preset name plus the extension.
    const auto folder = BNRLPresetFile::ensureDefaultFolder();
    ChooserRequest request { "Save preset",
                             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting,
                             "*.aurolenpreset",
                             folder.getChildFile (BNRLPresetFile::suggestedFileName (presetName()) + ".aurolenpreset") };
    // Capturing this is covered by launchChooser, which checks that the editor still exists before
    // calling onChosen.
    launchChooser (request, [this] (const juce::File& f) { savePresetFile (f); });
}

void PyrelEditor::launchLoadChooser()
{
    ChooserRequest request { "Load preset",
                             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             "*.aurolenpreset", BNRLPresetFile::ensureDefaultFolder() };
    launchChooser (request, [this] (const juce::File& f) { loadPresetFile (f); });
}

void PyrelEditor::launchHeadChooser()
{
    const auto recent = RecentHeads::load (settingsName);
    // Starts in the folder of the most recently used head, or in the home directory when there is
    // none.
    const auto initial = recent.isEmpty() ? juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                          : juce::File (recent[0]).getParentDirectory();
    ChooserRequest request { "Load SOFA file", juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             "*.sofa", initial };
    launchChooser (request, [this] (const juce::File& f)
                   { processor.heads.loadFile (f, processor.heads.choice().equalisation); });
}

bool PyrelEditor::savePresetFile (const juce::File& file)
{
    // On failure the processor's message is shown, and the keys are refreshed whether or not the
    // save succeeded.
    const auto outcome = processor.saveUserPreset (file);
    if (! outcome.ok)
        showMessage ("The preset was not saved", outcome.message);
    refreshKeys();
    return outcome.ok;
}

bool PyrelEditor::loadPresetFile (const juce::File& file)
{
    const auto outcome = processor.loadUserPreset (file);
    if (! outcome.ok)
        showMessage ("The preset was not loaded", outcome.message);
    refreshKeys();
    return outcome.ok;
}

void PyrelEditor::showMessage (const juce::String& title, const juce::String& message)
{
    // The window is allocated with new and entered modally with deletion on dismissal, so it
    // deletes itself when closed.
    auto* box = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, this);
    box->setLookAndFeel (lookAndFeel.get());
    // Return and Escape both press the single OK button, which returns 1.
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    box->enterModalState (true, nullptr, true);
}

void PyrelEditor::showAbout()
{
    // The version macro is joined to the surrounding literals at compile time, and the web address
    // is appended as a String.
    showMessage ("Gyrelle Aurolen", "Version " AUROLEN_VERSION "\nOrvane\n" + juce::String (AUROLEN_WEB_URL));
}
