/*
 * Gives tests access to PyrelEditor's widgets, menus, timer state and handlers through one wrapper
 * around an editor reference. Each member forwards to the editor member of the same name and adds
 * no behaviour. Widget accessors return references, so a test reads and changes the live widget in
 * place. Menu builders return the menu, and the matching choose functions run an item by id, so
 * tests can inspect and trigger menus without showing them.
 */
#pragma once

#include "editor/PyrelEditor.h"

// The editor's widgets, menus and timer state, for tests that check what the window shows and
// does without a mouse, a display or a message loop.
struct EditorTestAccess
{
    // Only a reference is kept, so the editor must outlive this object.
    explicit EditorTestAccess (PyrelEditor& e) : editor (e) {}

    static constexpr const char* settingsName = PyrelEditor::settingsName;
    static bool fitsArea (juce::Rectangle<int> userArea, float s) { return PyrelEditor::fitsArea (userArea, s); }

    // Widgets.
    auto& content() { return editor.content; }
    auto& position() { return editor.position; }
    // The knobs from here to mix, and the look and feel below, are held through pointers and
    // dereferenced here; each call needs that pointer set.
    auto& orbit() { return *editor.orbit; }
    auto& direction() { return *editor.direction; }
    auto& height() { return *editor.height; }
    auto& room() { return *editor.room; }
    auto& focus() { return *editor.focus; }
    auto& mix() { return *editor.mix; }
    auto& attachments() { return editor.attachments; }
    auto& menuKey() { return editor.menuKey; }
    auto& saveKey() { return editor.saveKey; }
    auto& previousKey() { return editor.previousKey; }
    auto& nextKey() { return editor.nextKey; }
    auto& aKey() { return editor.aKey; }
    auto& bKey() { return editor.bKey; }
    auto& copyKey() { return editor.copyKey; }
    auto& undoKey() { return editor.undoKey; }
    auto& redoKey() { return editor.redoKey; }
    auto& settingsKey() { return editor.settingsKey; }
    auto& helpKey() { return editor.helpKey; }
    auto& presetField() { return editor.presetField; }
    auto& inMeter() { return editor.inMeter; }
    auto& outMeter() { return editor.outMeter; }
    auto& engage() { return editor.engage; }
    auto& sync() { return editor.sync; }
    auto& notices() { return editor.notices; }
    auto& updates() { return editor.updates; }
    auto& fonts() { return editor.fonts; }
    auto& lookAndFeel() { return *editor.lookAndFeel; }
    auto& chooser() { return editor.chooser; }
    auto& headField() { return editor.headField; }
    auto& headNotice() { return editor.headNotice; }

    // Timer and window state.
    auto& saveSize() { return editor.saveSize; }
    auto& lastTickMs() { return editor.lastTickMs; }
    auto& motionLevel() { return editor.motionLevel; }
    bool idle() const { return editor.idle; }
    // knobsDirty is atomic; the result is a single load, a copy that does not follow later
    // changes.
    bool knobsDirty() const { return editor.knobsDirty.load(); }
    const juce::String& learnTarget() const { return editor.learnTarget; }
    int timerRate() const { return editor.timerRate(); }
    int timerIntervalMs() const { return editor.timerIntervalMs(); }
    void setScale (float s) { editor.setScale (s); }
    void updateMotion() { editor.updateMotion(); }
    void refreshKeys() { editor.refreshKeys(); }
    juce::String presetName() const { return editor.presetName(); }

    // What the header keys and menus do when chosen.
    void headerKeyClicked (const juce::String& name) { editor.headerKeyClicked (name); }
    void stepPreset (int delta) { editor.stepPreset (delta); }
    // The menu comes back by value; its item ids are what chooseMainItem expects.
    juce::PopupMenu buildMainMenu (bool withMainItems) { return editor.buildMainMenu (withMainItems); }
    void chooseMainItem (int id) { editor.chooseMainItem (id); }
    juce::PopupMenu buildSettingsMenu() { return editor.buildSettingsMenu(); }
    void chooseSettingsItem (int id) { editor.chooseSettingsItem (id); }
    // This builds the learn menu without changing the editor; learnChosen then applies an id
    // picked from it.
    juce::PopupMenu learnMenuFor (const juce::String& parameterId) const { return editor.learnMenuFor (parameterId); }
    void learnChosen (const juce::String& parameterId, int id) { editor.learnChosen (parameterId, id); }
    void launchLoadChooser() { editor.launchLoadChooser(); }
    bool savePresetFile (const juce::File& file) { return editor.savePresetFile (file); }

    // A reference member binds once at construction and makes the struct non-assignable.
    PyrelEditor& editor;
};
