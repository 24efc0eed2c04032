/*
 * Declares the plug-in editor, which hosts its widgets on a nested Content canvas, listens for
 * parameter and keyboard-focus changes, and accepts files dropped on the window. Header keys,
 * popup menus and file dialogs are opened by show and launch methods, and their results come back
 * asynchronously to the choose, learn and load handlers declared here. Those handlers and the
 * timer share plain members such as learnTarget, recentHeads and userPresetFiles. Of the members,
 * only knobsDirty is atomic.
 */
#pragma once

#include "editor/HeadField.h"
#include "editor/HeadNotice.h"
#include "editor/LogoView.h"
#include "editor/NoticesOverlay.h"
#include "editor/PositionView.h"
#include "editor/SceneArt.h"
#include "editor/WindowSize.h"
#include "kit/DarkKey.h"
#include "kit/EngageKey.h"
#include "kit/Finish.h"
#include "kit/FootKey.h"
#include "kit/KitFonts.h"
#include "kit/LedMeter.h"
#include "kit/LookAndFeel.h"
#include "kit/PresetField.h"
#include "kit/RoomKnob.h"
#include "plugin/PluginProcessor.h"
#include "update/UpdateChecker.h"
#include <atomic>
#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in window: a fixed 960 x 600 canvas scaled as a whole, kept in step with the
// processor by one timer that slows to 4 Hz when nothing moves or sounds.
class PyrelEditor : public juce::AudioProcessorEditor,
                    public juce::Timer,
                    public juce::FileDragAndDropTarget,
                    private juce::AudioProcessorParameter::Listener,
                    private juce::FocusChangeListener
{
public:
    // The editor keeps only a reference to the processor, so the processor must outlive it.
    explicit PyrelEditor (BNRLProcessor&);
    ~PyrelEditor() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void timerCallback() override;

    // A .sofa file dropped on the window becomes the head.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    // The tests reach the widgets and the timer's state through this one door.
    friend struct EditorTestAccess;

    // The canvas that holds every visible widget.
    class Content : public juce::Component
    {
    public:
        explicit Content (PyrelEditor& owner);
        void paint (juce::Graphics&) override;
        pyrel::Layout layout() const;

        // Back-reference to the owning editor; Content is a member of that editor, so the
        // reference stays valid for as long as Content exists.
        PyrelEditor& editor;
        std::unique_ptr<motion::LogoView> logo;
    };

    // One-shot timer that stops itself and calls back once.
    class SaveSize : public juce::Timer
    {
    public:
        void timerCallback() override;
        std::function<void()> callback;
    };

    // Bundles the arguments for launchChooser: flags are FileBrowserComponent mode flags, patterns
    // is a wildcard such as "*.sofa", and initial is the starting file or folder.
    struct ChooserRequest
    {
        juce::String title;
        int flags = 0;
        juce::String patterns;
        juce::File initial;
    };

    void refreshKeys();
    void updateMotion();
    void setScale (float s);
    // The settings menu uses this to enable or disable each window-size item, although the size
    // currently in use stays enabled either way.
    bool sizeFits (float s) const;
    // Whether a window of scale s fits a display's user area (with room for a title bar).
    static bool fitsArea (juce::Rectangle<int> userArea, float s);
    juce::String presetName() const;
    int timerRate() const;
    int timerIntervalMs() const;

    // Header keys and menus.
    void headerKeyClicked (const juce::String& name);
    // Besides building the menu, this rescans userPresetFiles, so chooseMainItem resolves
    // user-preset ids against the list from the most recent build.
    juce::PopupMenu buildMainMenu (bool withMainItems);
    void chooseMainItem (int id);
    void stepPreset (int delta);
    juce::PopupMenu buildSettingsMenu();
    void chooseSettingsItem (int id);
    // Returns an empty menu when the parameter ID is unknown, and showLearnMenu then shows
    // nothing.
    juce::PopupMenu learnMenuFor (const juce::String& parameterId) const;
    void learnChosen (const juce::String& parameterId, int id);
    void launchLoadChooser();
    void launchHeadChooser();
    void addHeadItems (juce::PopupMenu& menu);
    void refreshHead();
    bool savePresetFile (const juce::File&);

    static constexpr pyrelkit::Finish finish = pyrelkit::Finish::pearl;
    // Name under which RecentHeads stores and loads the list of recently used SOFA files.
    static constexpr const char* settingsName = "Aurolen";
    // The current scale is derived as the window width divided by canvasWidth.
    static constexpr int canvasWidth = windowsize::canvasWidth, canvasHeight = windowsize::canvasHeight;

    BNRLProcessor& processor;
    pyrel::Fonts fonts;
    pyrelkit::KitFonts kitFonts;
    std::unique_ptr<pyrel::LookAndFeel> lookAndFeel;
    juce::Image wordmark;
    SceneArt art;
    Content content;
    PositionView position;
    std::unique_ptr<bnrlkit::RoomKnob> orbit, direction, height, room, focus, mix;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> attachments;
    // Eleven header keys, matching the size of the array returned by headerKeys().
    pyrel::DarkKey menuKey, saveKey, previousKey, nextKey, aKey, bKey, copyKey, undoKey, redoKey, settingsKey, helpKey;
    pyrel::PresetField presetField;
    pyrel::LedMeter inMeter, outMeter;
    pyrel::EngageKey engage;
    bnrlkit::FootKey sync;
    juce::TooltipWindow tooltips;
    std::atomic<bool> knobsDirty { true };
    // ID of the parameter waiting for MIDI learn, or empty when none is waiting; the learn menu
    // offers Cancel instead of Learn when it matches.
    juce::String learnTarget;
    float motionLevel = 0.0f;
    double lastTickMs = 0.0;
    bool idle = false;
    SaveSize saveSize;
    orvanenotices::Overlay notices;
    orvane::update::UpdateChecker updates;
    // Holds the dialog that is open; launching another replaces it and destroys the previous
    // chooser.
    std::unique_ptr<juce::FileChooser> chooser;
    HeadField headField;
    HeadNotice headNotice;
    // chooseSettingsItem indexes this list by id minus the recent-head base, so it must not change
    // between building the menu and handling the choice.
    juce::StringArray recentHeads; // as the settings menu last listed them
    juce::String recordedHead;

    juce::AudioProcessorParameter* bypass = nullptr;
    float ringLevel = 0.0f, dotLevel = 0.0f;
    double quietSeconds = 0.0, lastMeterMs = 0.0;
    bool meterTurn = true;
    float inL = 0.0f, inR = 0.0f, outL = 0.0f, outR = 0.0f;
    bool ready = false;
    // User preset files from the last main-menu build, sorted by name; entry k appears in the menu
    // with id userBase + k.
    juce::Array<juce::File> userPresetFiles;

    // Six pointers, one for each of the knob slots orbit, direction, height, room, focus and mix.
    std::array<bnrlkit::RoomKnob*, 6> knobs() const;
    std::array<pyrel::DarkKey*, 11> headerKeys();

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}

    void updateTimer();
    void showPresetMenu (bool withMainItems, juce::Component& anchor);
    juce::PopupMenu::Options menuOptions (juce::Component& anchor);
    void showSettingsMenu();
    void showLearnMenu (const juce::String& parameterId);
    void launchSaveChooser();
    void launchChooser (const ChooserRequest&, std::function<void (const juce::File&)> onChosen);
    void fitFileBrowser();
    bool loadPresetFile (const juce::File&);
    void showMessage (const juce::String& title, const juce::String& message);
    void showAbout();
    void cancelLearning();
    void globalFocusChanged (juce::Component* focused) override;
    juce::Component* openCard() const;
    void focusNewCard();

    void makeKnob (std::unique_ptr<bnrlkit::RoomKnob>& slot, const char* parameterId, pyrelkit::KnobSize size,
                   const juce::String& label, float diameter, juce::Point<int> centre, const juce::String& tooltip);
    void setKnobTexts();
    void placeHeader();
    void toggle (juce::AudioProcessorParameter* parameter);
    void learnStateChanged();
    void takePeaks();
    void writeProbe();

    juce::File probeFile;
    juce::String probeText;
    juce::Component::SafePointer<juce::Component> cardShown;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PyrelEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PyrelEditor)
};
