/*
 * The plugin editor. All controls sit on a fixed-size canvas inside Content, which is scaled as a
 * whole to the window width, and the cards (notices, head notice, update card) lie over it. A
 * timer polls the processor: it drains the engine's peak meters, takes turns between the meters
 * and the position and logo animation, repaints the knobs after parameter changes, and refreshes
 * the keys, the head status and the MIDI-learn highlights. Its rate drops once the output has been
 * quiet and the dot still. Parameter callbacks only set an atomic flag, which the timer then acts
 * on. The window scale is saved once resizing settles and restored in the constructor.
 */
#include "editor/PyrelEditor.h"

#include "editor/RecentHeads.h"
#include "editor/WindowSize.h"
#include "kit/Palette.h"
#include "plugin/Parameters.h"
#include "presets/PresetFile.h"
#include "presets/Presets.h"
#include "update/UpdateOverlay.h"

namespace
{
// In the same order as knobs(), so index i matches the learn target to its knob.
constexpr const char* knobIds[6] = { "orbit", "direction", "height", "room", "focus", "mix" };
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

juce::String settingsTooltip()
{
    return "SETTINGS\nWindow size, head, MIDI learn, third-party notices and about.";
}
} // namespace

//==============================================================================
PyrelEditor::Content::Content (PyrelEditor& owner) : editor (owner)
{
    setOpaque (true);
    setBounds (0, 0, canvasWidth, canvasHeight);
}

// Picks the largest title size, from 9.5 down to 7.75 in quarter steps, at which both words plus
// the 24-point margin fit within 234 points; if none fits it falls back to 7.5. The 0.001 slack
// keeps the last step despite float rounding.
pyrel::Layout PyrelEditor::Content::layout() const
{
    const auto& fonts = editor.fonts;
    auto titleWidth = [&fonts] (float b)
    {
        return fonts.get (true, b, 0.1f).getStringWidthFloat ("GYRELLE ")
               + fonts.get (false, b, 0.1f).getStringWidthFloat ("AUROLEN");
    };
    float b = 7.5f;
    for (float t = 9.5f; t >= 7.75f - 0.001f; t -= 0.25f)
        if (titleWidth (t) + 24.0f <= 234.0f)
        {
            b = t;
            break;
        }

    const auto bold = fonts.get (true, b, 0.1f);
    const auto regular = fonts.get (false, b, 0.1f);
    // The first word's box is its rounded-up width plus one point. The second word starts after
    // that box and a space, and gets the rest of the 234 points.
    pyrel::TextItem first { "GYRELLE", bold, { 24.0f, 21.0f, std::ceil (bold.getStringWidthFloat ("GYRELLE")) + 1.0f, 14.0f },
                            juce::Justification::centredLeft, pyrel::palette().text };
    const float x2 = first.area.getWidth() + 24.0f + regular.getStringWidthFloat (" ");
    pyrel::TextItem second { "AUROLEN", regular, { x2, 21.0f, 234.0f - x2, 14.0f }, juce::Justification::centredLeft,
                             pyrel::palette().textDim };
    return { first, second };
}

void PyrelEditor::Content::paint (juce::Graphics& g)
{
    // The scene and slot shadow go at the canvas origin; the logo and position views draw the same
    // art at their own offsets, so their opaque images join up with this one.
    editor.art.draw (g, {});
    motion::LogoView::darkenSlot (g, {});

    g.setColour (pyrel::palette().bar);
    g.fillRect (0, 0, canvasWidth, windowsize::headerHeight);
    g.fillRect (0, canvasHeight - windowsize::footerHeight, canvasWidth, windowsize::footerHeight);

    g.setColour (juce::Colours::white.withAlpha (0.16f));
    // Three one-point dividers in the footer.
    for (int x : { 346, 486, 786 })
        g.fillRect (x, 554, 1, 36);

    const auto& mark = editor.wordmark;
    if (mark.isValid())
    {
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The wordmark is drawn 10 points high, with its width following the image's aspect ratio.
        const float w = (float) mark.getWidth() * 10.0f / (float) mark.getHeight();
        g.drawImage (mark, { 24.0f, 8.0f, w, 10.0f });
    }

    for (const auto& item : layout())
        item.draw (g);
}

void PyrelEditor::SaveSize::timerCallback()
{
    // One-shot: resized restarts the timer on each change, so the size is saved only 500 ms after
    // the last one.
    stopTimer();
    if (callback)
        callback();
}

//==============================================================================
PyrelEditor::PyrelEditor (BNRLProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      content (*this),
      position (art),
      menuKey (fonts, "Menu", pyrel::Icon::menu, {}),
      saveKey (fonts, "Save", pyrel::Icon::save, {}),
      previousKey (fonts, "Previous preset", pyrel::Icon::previous, {}),
      nextKey (fonts, "Next preset", pyrel::Icon::next, {}),
      aKey (fonts, "A", pyrel::Icon::none, "A"),
      bKey (fonts, "B", pyrel::Icon::none, "B"),
      copyKey (fonts, "A>B", pyrel::Icon::none, "A>B"),
      undoKey (fonts, "Undo", pyrel::Icon::undo, {}),
      redoKey (fonts, "Redo", pyrel::Icon::redo, {}),
      settingsKey (fonts, "Settings", pyrel::Icon::settings, {}),
      helpKey (fonts, "Help", pyrel::Icon::help, {}),
      presetField (fonts),
      inMeter (fonts, "IN"),
      outMeter (fonts, "OUT"),
      engage (fonts),
      sync (kitFonts, finish, "Sync", "SYNC", pyrel::palette().accent, true),
      tooltips (this, 700),
      updates ("Aurolen", AUROLEN_VERSION, *this, nullptr),
      headField (fonts)
{
    content.logo = std::make_unique<motion::LogoView> (art, fonts, "AUROLEN");

    // The fonts come from resources; the kit fonts reuse the first two faces.
    fonts = pyrel::Fonts::fromResources();
    kitFonts = pyrelkit::KitFonts (fonts.faces[0], fonts.faces[1]);
    wordmark = SceneArt::image ("orvane-wordmark-white.png");

    // One look-and-feel serves the editor and the tooltip window; the destructor detaches both
    // before the member goes.
    lookAndFeel = std::make_unique<pyrel::LookAndFeel> (fonts);
    setLookAndFeel (lookAndFeel.get());
    tooltips.setLookAndFeel (lookAndFeel.get());

    addAndMakeVisible (content);

    // Diameters and centres are in canvas points; each tooltip's first line is its heading.
    makeKnob (orbit, "orbit", pyrelkit::KnobSize::large, "Orbit", 150.0f, { 168, 300 },
              "ORBIT\nHow long the sound takes to circle your head once: 1/4 bar to 8 bars, or off. It turns clockwise "
              "seen from above: in front, to the right, behind you, to the left. With SYNC on it follows your song's bars.");
    makeKnob (direction, "direction", pyrelkit::KnobSize::large, "Direction", 150.0f, { 792, 300 },
              "DIRECTION\nWhere the sound sits round your head: 0 in front, 90 at your right ear, -90 at your left, 180 "
              "behind you. With ORBIT on, where the circle starts. -180 to +180 degrees.");
    makeKnob (height, "height", pyrelkit::KnobSize::medium, "Height", 56.0f, { 360, 474 },
              "HEIGHT\nBelow, level with or above your ears: -40 to +90 degrees (90 is straight overhead).");
    makeKnob (room, "room", pyrelkit::KnobSize::medium, "Room", 56.0f, { 480, 474 },
              "ROOM\nHow much of a real small room you hear the sound in. More room also moves it a little farther away "
              "and helps it leave your head. 0 to 100 %.");
    makeKnob (focus, "focus", pyrelkit::KnobSize::medium, "Focus", 56.0f, { 600, 474 },
              "FOCUS\n100 %: the full binaural sound, for headphones. 0 %: a plain stereo pan of the same movement, for "
              "speakers and mono. 0 to 100 %.");
    makeKnob (mix, "mix", pyrelkit::KnobSize::small, "Mix", 22.0f, { 178, 572 },
              "MIX\nThe panned sound against your dry signal. 0 to 100 %.");
    // Needs all six knobs made first, since it dereferences each one.
    setKnobTexts();

    // These bounds must match the position view's viewTopLeft and side; the logo derives its
    // canvas offset from its own bounds.
    position.setBounds (370, 146, 220, 220);
    content.addAndMakeVisible (position);
    content.logo->setBounds (284, 44, 392, 102);
    content.addAndMakeVisible (*content.logo);
    placeHeader();

    // Reads the bypass member at click time, so setting it on the following line is enough.
    engage.onClick = [this] { toggle (bypass); };
    engage.onMenuClick = [this] { showLearnMenu ("bypass"); };
    bypass = processor.parameters.getParameter ("bypass");

    sync.setBounds (113, 476, 110, 30);
    sync.onClick = [this] { toggle (processor.parameters.getParameter ("sync")); };
    sync.onMenuClick = [this] { showLearnMenu ("sync"); };
    sync.setTooltip ("SYNC\nOn: the orbit follows your song's bars and tempo. Off: it runs free at the same lengths read "
                     "at 120 BPM (4 bars = 8 seconds).");
    content.addAndMakeVisible (sync);

    // Every parameter reports to this editor; the destructor removes each listener.
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
    setWantsKeyboardFocus (true);

    processor.midiLearn.onStateChange = [this] { learnStateChanged(); };
    juce::Desktop::getInstance().addFocusChangeListener (this);

    setOpaque (true);
    setResizable (true, false);
    // Both limits have the 1.6 aspect ratio that the constrainer enforces.
    setResizeLimits (720, 450, 1920, 1200);
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio (1.6);

    const auto& palette = pyrel::palette();
    // Cards take their colours from the palette and start hidden, since addChildComponent does not
    // show them.
    notices.cardColour = palette.panel;
    notices.textColour = palette.text;
    notices.buttonColour = palette.text;
    notices.fieldColour = palette.surface;
    addChildComponent (notices);
    headNotice.cardColour = palette.panel;
    headNotice.textColour = palette.text;
    headNotice.buttonColour = palette.text.withAlpha (0.2f);
    addChildComponent (headNotice);

   #if AUROLEN_TEST_HOOKS
    // A test run may ask for the parameter values to be written out as they change.
    const auto probe = juce::SystemStats::getEnvironmentVariable ("AUROLEN_EDITOR_PROBE", {});
    if (probe.isNotEmpty() && juce::File::isAbsolutePath (probe))
        probeFile = juce::File (probe);
   #endif

    // Shows the current state at once instead of waiting for the first tick.
    refreshKeys();
    refreshHead();
    updateMotion();

    const float s = windowsize::load (settingsName);
    // Restores the saved scale. ready is still false, so the resize this triggers does not start a
    // save.
    setSize (juce::roundToInt ((float) canvasWidth * s), juce::roundToInt ((float) canvasHeight * s));

    saveSize.callback = [this] { windowsize::save (settingsName, (float) getWidth() / (float) canvasWidth); };
    ready = true;
    updateTimer();
}

PyrelEditor::~PyrelEditor()
{
    // Listeners and timers are stopped first, so no callback reaches a half-destroyed editor.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    saveSize.stopTimer();
    stopTimer();
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
    processor.midiLearn.onStateChange = nullptr;
    // A pending learn is cancelled because only this editor completes it, in learnStateChanged.
    if (processor.midiLearn.getState() != MidiLearnManager::Idle)
        processor.midiLearn.cancel();
    tooltips.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
    chooser.reset();
    // The attachments are cleared here, explicitly, while the knobs they drive still exist.
    attachments.clear();
}

// Builds a knob and places it on the content. When the parameter exists, an attachment binds the
// two and an Alt double-click resets to the parameter's default in plain units. The knob's menu
// click opens the learn menu for this id.
void PyrelEditor::makeKnob (std::unique_ptr<bnrlkit::RoomKnob>& slot, const char* parameterId, pyrelkit::KnobSize size,
                            const juce::String& label, float diameter, juce::Point<int> centre, const juce::String& tooltip)
{
    slot = std::make_unique<bnrlkit::RoomKnob> (kitFonts, finish, size, label, pyrel::palette().accent,
                                                centre.toFloat(), diameter);
    auto& knob = *slot;
    knob.setTooltip (tooltip);
    knob.undoHistory = &processor.history;
    if (auto* parameter = processor.parameters.getParameter (parameterId))
    {
        attachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*parameter, knob, nullptr));
        knob.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                        juce::ModifierKeys::altModifier);
    }
    const juce::String id (parameterId);
    knob.onMenuClick = [this, id] { showLearnMenu (id); };
    content.addAndMakeVisible (knob);
}

void PyrelEditor::setKnobTexts()
{
    // The orbit text reads the sync setting each time it is formatted, so switching sync changes
    // how the same value reads.
    orbit->valueText = [this] (double v) { return BNRLParams::orbitText (juce::roundToInt (v), processor.readSettings().sync); };
    orbit->captionText = [] (double v) { return juce::String (juce::roundToInt (v) == 0 ? "STILL" : "PER CIRCLE"); };
    orbit->texts.minLegend = "OFF";
    orbit->texts.maxLegend = "8 BARS";

    direction->valueText = [] (double v) { return BNRLParams::directionText ((float) v); };
    // The caption appears only while the orbit is on (setting 1 or more).
    direction->captionText = [this] (double)
    { return processor.readSettings().orbit >= 1 ? juce::String ("WHERE IT STARTS") : juce::String(); };
    direction->painter.bipolar = true;
    direction->repaint();

    height->valueText = [] (double v) { return BNRLParams::signedDegrees ((float) v); };
    height->captionText = [] (double v) { return BNRLParams::heightMeaning ((float) v); };
    room->valueText = [] (double v) { return BNRLParams::percentText ((float) v); };
    focus->valueText = [] (double v) { return BNRLParams::percentText ((float) v); };
    focus->captionText = [] (double v) { return BNRLParams::focusMeaning ((float) v); };
    mix->valueText = [] (double v) { return BNRLParams::percentText ((float) v); };
}

// Every header key routes its click through its name to headerKeyClicked; a null tooltip takes the
// text from settingsTooltip.
void PyrelEditor::placeHeader()
{
    struct Place
    {
        pyrel::DarkKey* key;
        juce::Rectangle<int> bounds;
        const char* tooltip;
    };
    const Place places[] = {
        { &menuKey, { 240, 6, 28, 28 }, "MENU\nPresets, reset to default, save and load preset files, check for updates." },
        { &saveKey, { 272, 6, 28, 28 }, "SAVE\nSave these settings as a preset file." },
        { &previousKey, { 524, 6, 28, 28 }, "PREVIOUS PRESET" },
        { &nextKey, { 556, 6, 28, 28 }, "NEXT PRESET" },
        { &aKey, { 684, 6, 28, 28 }, "A\nEdit settings A." },
        { &bKey, { 716, 6, 28, 28 }, "B\nEdit settings B." },
        { &copyKey, { 748, 6, 44, 28 }, "A>B\nOn A: copy A to B. On B: copy A over these settings." },
        { &undoKey, { 804, 6, 28, 28 }, "UNDO\nCtrl+Z" },
        { &redoKey, { 836, 6, 28, 28 }, "REDO\nCtrl+Shift+Z or Ctrl+Y" },
        { &settingsKey, { 876, 6, 28, 28 }, nullptr },
        { &helpKey, { 908, 6, 28, 28 }, "HELP\nOpens the manual." },
    };
    for (const auto& place : places)
    {
        auto* key = place.key;
        const auto name = key->getName();
        key->onClick = [this, name] { headerKeyClicked (name); };
        key->setBounds (place.bounds);
        key->setTooltip (place.tooltip != nullptr ? juce::String (place.tooltip) : settingsTooltip());
        content.addAndMakeVisible (*key);
    }

    presetField.onClick = [this] { showPresetMenu (false, presetField); };
    presetField.setBounds (304, 6, 216, 28);
    presetField.setTooltip ("PRESET\nThe preset these settings came from. Click for the list.");
    content.addAndMakeVisible (presetField);

    // The footer row holds the two meters, the head field and the engage button, each as tall as
    // the footer.
    const int footerTop = canvasHeight - windowsize::footerHeight;
    inMeter.setBounds (24, footerTop, 120, windowsize::footerHeight);
    outMeter.setBounds (212, footerTop, 120, windowsize::footerHeight);
    content.addAndMakeVisible (inMeter);
    content.addAndMakeVisible (outMeter);

    headField.setBounds (500, footerTop, 272, windowsize::footerHeight);
    headField.setTooltip ("HEAD\nThe head you hear the sound through. Choose another in the settings menu, or drop a "
                          ".sofa file on the window.");
    headField.onClick = [this] { showSettingsMenu(); };
    content.addAndMakeVisible (headField);

    engage.setBounds (800, 552, 136, 40);
    engage.setTooltip ("ENGAGE\nThe effect on or off (the host's bypass).");
    content.addAndMakeVisible (engage);
}

std::array<bnrlkit::RoomKnob*, 6> PyrelEditor::knobs() const
{
    return { orbit.get(), direction.get(), height.get(), room.get(), focus.get(), mix.get() };
}

std::array<pyrel::DarkKey*, 11> PyrelEditor::headerKeys()
{
    return { &menuKey, &saveKey, &previousKey, &nextKey, &aKey, &bKey, &copyKey, &undoKey, &redoKey, &settingsKey, &helpKey };
}

//==============================================================================
void PyrelEditor::visibilityChanged() { updateTimer(); }
void PyrelEditor::parentHierarchyChanged() { updateTimer(); }
void PyrelEditor::paint (juce::Graphics&) {}

void PyrelEditor::resized()
{
    // The canvas is scaled by width alone; the fixed aspect ratio keeps the height in step.
    const float s = (float) getWidth() / (float) canvasWidth;
    content.setTransform (juce::AffineTransform::scale (s));
    notices.setBounds (getLocalBounds());
    headNotice.setBounds (getLocalBounds());
    fitFileBrowser();
    if (lookAndFeel != nullptr)
        lookAndFeel->menuScale = juce::jlimit (0.75f, 1.5f, s);
    // Saving waits for the constructor to finish, so restoring the size does not write it back.
    if (ready)
        saveSize.startTimer (500);
    updateTimer();
    // The knobs repaint on the next tick.
    knobsDirty.store (true);
}

void PyrelEditor::setScale (float s)
{
    s = windowsize::clampScale (s);
    setSize (juce::roundToInt ((float) canvasWidth * s), juce::roundToInt ((float) canvasHeight * s));
}

// The scaled canvas must fit the area's width and its height with 32 pixels to spare.
bool PyrelEditor::fitsArea (juce::Rectangle<int> userArea, float s)
{
    return (float) userArea.getWidth() >= (float) canvasWidth * s && (float) userArea.getHeight() >= (float) canvasHeight * s + 32.0f;
}

bool PyrelEditor::sizeFits (float s) const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // Uses the display under the window while it is showing, otherwise the one holding the origin,
    // then the primary one; with no display at all every size counts as fitting.
    const auto area = isShowing() ? getScreenBounds() : juce::Rectangle<int> (0, 0, 1, 1);
    const auto* display = displays.getDisplayForRect (area);
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return true;
    return fitsArea (display->userArea, s);
}

juce::String PyrelEditor::presetName() const
{
    if (processor.userPresetName.isNotEmpty())
        return processor.userPresetName;
    // Factory names keep only the part after the first " / ": "Bass / Wide" shows as "Wide".
    const auto name = processor.getProgramName (processor.getCurrentProgram());
    const int cut = name.indexOf (" / ");
    return cut >= 0 ? name.substring (cut + 3) : name;
}

int PyrelEditor::timerRate() const
{
    if (idle)
        return 4;
    // 4 Hz while idle; otherwise 15 Hz when the window scale times the display scale is above 1.5,
    // else 30 Hz. That gives intervals of 250, 66 or 33 ms.
    return (float) getWidth() / (float) canvasWidth * (float) getApproximateScaleFactorForComponent (const_cast<PyrelEditor*> (this)) > 1.5f
               ? 15
               : 30;
}

int PyrelEditor::timerIntervalMs() const { return 1000 / timerRate(); }

void PyrelEditor::updateTimer()
{
    if (! isShowing())
    {
        stopTimer();
        return;
    }
    const int interval = timerIntervalMs();
    // The timer restarts only when the interval changes, so the calls made on every resize or tick
    // keep its phase.
    if (! isTimerRunning() || getTimerInterval() != interval)
        startTimer (interval);
}

//==============================================================================
void PyrelEditor::parameterValueChanged (int, float) { knobsDirty.store (true); }

void PyrelEditor::takePeaks()
{
    auto& engine = processor.engine;
    // exchange takes each engine peak and resets it at once, so no peak is counted twice; the
    // maximum builds up here until the meters take it.
    inL = juce::jmax (inL, engine.inputPeakL.exchange (0.0f));
    outL = juce::jmax (outL, engine.outputPeakL.exchange (0.0f));
    inR = juce::jmax (inR, engine.inputPeakR.exchange (0.0f));
    outR = juce::jmax (outR, engine.outputPeakR.exchange (0.0f));
}

void PyrelEditor::timerCallback()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // Gaps are clamped to 0..0.25 s; the first tick assumes 1/30 s.
    const double dt = lastTickMs > 0.0 ? juce::jlimit (0.0, 0.25, (now - lastTickMs) / 1000.0) : 1.0 / 30.0;
    lastTickMs = now;

    takePeaks();
    const float out = juce::jmax (outR, outL);
    // A peak follower with a 0.3 s time constant: after 0.3 s of silence it holds about 37% of the
    // peak.
    motionLevel = juce::jmax (motionLevel * (float) std::exp (-dt / 0.3), out);

    const bool still = std::abs (processor.engine.displayAzimuth.load() - position.shownAzimuth) < 0.05f
                       && std::abs (processor.engine.displayElevation.load() - position.shownElevation) < 0.05f;

    bool newIdle = false;
    // 3.16e-4 is about -70 dBFS.
    if (out > 3.16e-4f)
        quietSeconds = 0.0;
    else
    {
        quietSeconds += dt;
        // Idle needs all three: a still dot, a decayed level and more than a second below the
        // threshold.
        newIdle = still && motionLevel < 3.16e-4f && quietSeconds > 1.0;
    }
    if (newIdle != idle)
    {
        idle = newIdle;
        updateTimer();
    }

    // Meters and motion take turns, so each runs at half the timer rate; when idle, both run on
    // every tick.
    if (meterTurn || idle)
    {
        const double dtm = lastMeterMs > 0.0 ? juce::jlimit (0.0, 0.25, (now - lastMeterMs) / 1000.0) : dt;
        lastMeterMs = now;
        inMeter.push (inL, inR, dtm);
        outMeter.push (outL, outR, dtm);
        // Peaks are cleared only after the meters have taken them.
        inL = inR = outL = outR = 0.0f;
    }
    if (! meterTurn || idle)
        updateMotion();
    meterTurn = ! meterTurn;

    if (knobsDirty.exchange (false))
        for (auto* knob : knobs())
            knob->repaint();
    focusNewCard();
    writeProbe();
    refreshKeys();
    refreshHead();

    const bool learned = processor.midiLearn.getState() == MidiLearnManager::Learned;
    for (size_t i = 0; i < 6; ++i)
    {
        auto* knob = knobs()[i];
        // The knob being learned stays highlighted until the learn completes.
        const bool highlighted = learnTarget.isNotEmpty() && learnTarget == knobIds[i] && ! learned;
        if (knob->learning != highlighted)
        {
            knob->learning = highlighted;
            knob->repaint();
        }
    }
}

void PyrelEditor::updateMotion()
{
    const float azimuth = processor.engine.displayAzimuth.load();
    const float elevation = processor.engine.displayElevation.load();
    // Adding 42 dB to the output level and dividing by 36 gives n: -42 dBFS gives 0 and -6 dBFS
    // gives 1. Example: -24 dBFS gives n 0.5, ring level 1.025 and dot level 0.6. Silence gives
    // -58, so n is 0.
    const float dB = motionLevel > 0.0f ? juce::jmax (20.0f * std::log10 (motionLevel), -100.0f) + 42.0f : -58.0f;
    const float n = juce::jlimit (0.0f, 1.0f, dB / 36.0f);

    const bool active = bypass == nullptr || bypass->getValue() < 0.5f;
    ringLevel = active ? 0.45f + 1.15f * n : 0.0f;
    dotLevel = active ? 0.2f + 0.8f * n : 0.0f;

    // A ring level of 0..1.6 maps to steps 0..12: 1.025 gives round(7.69) = 8. The whole view is
    // marked dirty because its background changes.
    const int ring = juce::jlimit (0, 12, juce::roundToInt (juce::jlimit (0.0f, 1.6f, ringLevel) / 1.6f * 12.0f));
    if (ring != position.ringStep)
    {
        position.ringStep = ring;
        position.dirty = true;
        position.repaint();
    }
    position.show (azimuth, elevation, dotLevel);

    const float glow = active ? juce::jmax (n, 0.0f) : 0.0f;
    // Glow steps run 0..8, so 9 images at most are cached in the logo.
    const int glowStep = juce::roundToInt (8.0f * glow);
    if (glowStep != content.logo->glowStep)
    {
        content.logo->glowStep = glowStep;
        content.logo->repaint();
    }
}

void PyrelEditor::refreshKeys()
{
    const auto slot = processor.getActiveSlot();
    const bool aLit = slot == BNRLProcessor::A;
    const bool bLit = slot == BNRLProcessor::B;
    // Every part of this runs on every tick, so each control repaints only when its value changes.
    if (aKey.lit != aLit || bKey.lit != bLit)
    {
        aKey.lit = aLit;
        bKey.lit = bLit;
        aKey.repaint();
        bKey.repaint();
    }

    // Undo is on while some history entry differs from the present state.
    undoKey.setEnabled (processor.history.firstDifferentFromNow() >= 0);
    redoKey.setEnabled (processor.history.canRedo());

    const auto name = presetName();
    const juce::String tag = processor.userPresetName.isNotEmpty() ? "USER" : "FACTORY";
    if (presetField.presetName != name || presetField.tag != tag)
    {
        presetField.presetName = name;
        presetField.tag = tag;
        presetField.repaint();
    }

    const bool engaged = bypass == nullptr || bypass->getValue() < 0.5f;
    if (engage.engaged != engaged)
    {
        engage.engaged = engaged;
        engage.repaint();
    }

    const bool syncOn = processor.readSettings().sync;
    if (sync.getToggleState() != syncOn)
        sync.setToggleState (syncOn, juce::dontSendNotification);
}

void PyrelEditor::refreshHead()
{
    const auto view = processor.heads.view();
    headField.show (view.headName, view.loading);
    // takeNotice hands a notice over once, so each one opens the card once.
    if (const auto notice = processor.heads.takeNotice(); notice.isNotEmpty())
        headNotice.open (notice);
    // A file head that plays goes to the top of the recent files, however it was chosen.
    if (! view.builtInPlaying && ! view.loading && view.choice.path.isNotEmpty() && view.choice.path != recordedHead)
    {
        // recordedHead stops the same file being added again on every tick.
        recordedHead = view.choice.path;
        RecentHeads::add (settingsName, recordedHead);
    }
}

bool PyrelEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only files ending in .sofa count, in any letter case.
    for (const auto& f : files)
        if (f.endsWithIgnoreCase (".sofa"))
            return true;
    return false;
}

// Loads the first .sofa file in the drop, keeping the current equalisation choice.
void PyrelEditor::filesDropped (const juce::StringArray& files, int, int)
{
    for (const auto& f : files)
    {
        if (f.endsWithIgnoreCase (".sofa"))
        {
            processor.heads.loadFile (juce::File (f), processor.heads.choice().equalisation);
            refreshHead();
            return;
        }
    }
}

void PyrelEditor::toggle (juce::AudioProcessorParameter* parameter)
{
    // Flips the parameter as a gesture: values below 0.5 go to 1, all others to 0.
    if (parameter != nullptr)
        BNRLPresets::setInGesture (*parameter, parameter->getValue() < 0.5f ? 1.0f : 0.0f);
    refreshKeys();
}

void PyrelEditor::cancelLearning()
{
    learnTarget.clear();
    if (processor.midiLearn.getState() != MidiLearnManager::Idle)
        processor.midiLearn.cancel();
}

bool PyrelEditor::keyPressed (const juce::KeyPress& key)
{
    // Escape is taken only while a learn is pending; otherwise it passes on.
    if (key == juce::KeyPress::escapeKey && learnTarget.isNotEmpty())
    {
        cancelLearning();
        return true;
    }
    if (key.getModifiers().isCommandDown())
    {
        const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
        if (code == 'Y' || code == 'Z')
        {
            // Command or Ctrl with Y, or with Shift and Z, redoes; with Z alone it undoes.
            if (code == 'Y' || key.getModifiers().isShiftDown())
                processor.history.redo();
            else
                processor.history.undo();
            refreshKeys();
            return true;
        }
    }
    return false;
}

void PyrelEditor::learnStateChanged()
{
    switch (processor.midiLearn.getState())
    {
        case MidiLearnManager::Idle:
        case MidiLearnManager::Learned:
            learnTarget.clear();
            break;
        // A captured control is bound to this editor's target, or dropped if there is none.
        case MidiLearnManager::Captured:
            if (learnTarget.isNotEmpty())
                processor.midiLearn.completeLearn (learnTarget);
            else
                processor.midiLearn.cancel();
            break;
        case MidiLearnManager::Listening:
            break;
    }
}

// Checks in a fixed order: the notices, then the head notice, then the update card.
juce::Component* PyrelEditor::openCard() const
{
    if (notices.isVisible())
        return const_cast<orvanenotices::Overlay*> (&notices);
    if (headNotice.isVisible())
        return const_cast<HeadNotice*> (&headNotice);
    if (auto* card = updates.getOverlay(); card != nullptr && card->isVisible())
        return card;
    return nullptr;
}

void PyrelEditor::globalFocusChanged (juce::Component* focused)
{
    // While a card is open it keeps the keyboard: a menu closing, or the window getting the
    // focus back, would otherwise hand it to the control that had it before, under the card.
    auto* card = openCard();
    // Focus is pulled back only from components inside the editor that lie outside the card.
    if (card != nullptr && focused != nullptr && focused != card && isParentOf (focused) && ! card->isParentOf (focused))
        card->grabKeyboardFocus();
}

void PyrelEditor::focusNewCard()
{
    // A card opened from a menu cannot take the keyboard while the menu still holds it: it takes
    // it here, on the first tick after it opened, when the menu has gone.
    auto* card = openCard();
    // Acts only when the open card changes, which cardShown tracks.
    if (card == cardShown.getComponent())
        return;
    cardShown = card;
    if (card != nullptr && ! card->hasKeyboardFocus (true))
        card->grabKeyboardFocus();
}

void PyrelEditor::writeProbe()
{
    // Writes only when a probe file was set, and rewrites the file only when the text changes;
    // values are in plain units with four decimals.
    if (probeFile == juce::File())
        return;
    juce::String text;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            text << ranged->getParameterID() << "=" << juce::String (ranged->convertFrom0to1 (ranged->getValue()), 4) << "\n";
    const auto screen = isShowing() ? getScreenBounds() : getBounds();
    text << "editor=" << getWidth() << "x" << getHeight() << "\n"
         << "screen=" << screen.getX() << "," << screen.getY() << "\n"
         << "card=" << (notices.isVisible() ? "notices" : headNotice.isVisible() ? "head" : openCard() != nullptr ? "update" : "none") << "\n"
         << "keyboard=" << (openCard() != nullptr && openCard()->hasKeyboardFocus (true) ? "card" : "editor") << "\n";
    if (text == probeText)
        return;
    probeText = text;
    probeFile.replaceWithText (text, false, false, "\n");
}

juce::AudioProcessorEditor* BNRLProcessor::createEditor()
{
    return new PyrelEditor (*this);
}
