/*
 * Checks the 15 factory presets in BNRLPresets against a table of settings. Also checks how
 * categories come from preset names and how the menu order groups them. Finally it checks that
 * applying a preset writes only the parameters that differ, inside one gesture, and leaves bypass
 * alone. The Notifications listener records, in order, which parameter indices the processor
 * reports to its host.
 */
#include "plugin/PluginProcessor.h"
#include "presets/Presets.h"

#include <gtest/gtest.h>

namespace
{
// Counts host notifications per parameter index.
struct Notifications : juce::AudioProcessorListener
{
    // Parameter indices in the order their changes were reported.
    std::vector<int> changed;
    int gestureStarts = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureStarts; }
};

// Reads the real, unnormalised value of a parameter.
float value (BNRLProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }
} // namespace

TEST (Presets, TableGivesTheDocumentedSettings)
{
    // Rows are in preset index order; sync, mix, input and output are the same for every preset
    // and are checked separately.
    struct Row { float direction, height; int orbit; float room, focus; };
    const Row rows[] = {
        { 0, 0, 5, 0.25f, 1 },   { 0, 0, 6, 0.25f, 1 },  { 0, 0, 3, 0.15f, 1 }, { 0, 0, 1, 0.10f, 1 },
        { 0, 45, 5, 0.25f, 1 },  { 0, -30, 5, 0.25f, 1 }, { 0, 0, 5, 0.70f, 1 }, { 180, 0, 0, 0, 1 },
        { 0, 90, 0, 0.25f, 1 },  { 70, 0, 0, 0.40f, 1 },  { -90, 0, 0, 0, 1 },   { 90, 0, 0, 0, 1 },
        { 0, 0, 0, 0.35f, 1 },   { 0, 0, 5, 0.25f, 0.5f }, { 0, 0, 4, 0.25f, 0 },
    };
    BNRLProcessor p;
    ASSERT_EQ (BNRLPresets::all().size(), 15u);
    for (int i = 0; i < 15; ++i)
    {
        SCOPED_TRACE (BNRLPresets::all()[(size_t) i].name);
        p.setCurrentProgram (i);
        EXPECT_NEAR (value (p, "direction"), rows[i].direction, 1e-3);
        EXPECT_NEAR (value (p, "height"), rows[i].height, 1e-3);
        // Orbit is stored as a choice index, so truncating the float gives the index.
        EXPECT_EQ ((int) value (p, "orbit"), rows[i].orbit);
        EXPECT_NEAR (value (p, "room"), rows[i].room, 1e-5);
        EXPECT_NEAR (value (p, "focus"), rows[i].focus, 1e-5);
        EXPECT_EQ (value (p, "sync"), 1.0f);
        EXPECT_EQ (value (p, "mix"), 1.0f);
        EXPECT_EQ (value (p, "input"), 0.0f);
        EXPECT_EQ (value (p, "output"), 0.0f);
    }
}

TEST (Presets, CategoriesAndMenuOrder)
{
    // The category is the text before " / "; a name without it, such as Init, has an empty
    // category.
    EXPECT_EQ (BNRLPresets::categoryOf (BNRLPresets::all()[1]), "Orbit");
    EXPECT_EQ (BNRLPresets::categoryOf (BNRLPresets::all()[0]), "");
    std::vector<int> identity (15);
    std::iota (identity.begin(), identity.end(), 0);
    // The factory list is already in menu order.
    EXPECT_EQ (BNRLPresets::menuOrder(), identity);

    const std::vector<BNRLPresets::Preset> shuffled {
        { "Orbit / A", {} }, { "Place / B", {} }, { "Orbit / C", {} }, { "Plain", {} },
        { "orbit / lower case is its own group", {} }, { "Place / D", {} }, { "Last plain", {} },
    };
    // Presets without a category come first, in list order (3, 6), followed by Orbit (0, 2) and
    // Place (1, 5). Categories match case-sensitively, so the lower-case entry forms its own group
    // and comes last (4).
    EXPECT_EQ (BNRLPresets::menuOrder (shuffled), (std::vector<int> { 3, 6, 0, 2, 1, 5, 4 }));
}

TEST (Presets, ApplyTouchesOnlyChangedParametersAndNeverBypass)
{
    BNRLProcessor p;
    auto* bypass = p.parameters.getParameter ("bypass");
    // Bypass is switched on first so that later applies can be shown to leave it on.
    bypass->setValueNotifyingHost (1.0f);
    p.setCurrentProgram (10); // Left Ear: direction, orbit, room change

    Notifications seen;
    p.addListener (&seen);
    BNRLPresets::apply (BNRLPresets::all()[11], p.parameters); // Right Ear differs only in direction
    // Only direction, at index 0, is reported, and within a single gesture.
    EXPECT_EQ (seen.changed, std::vector<int> { 0 });
    EXPECT_EQ (seen.gestureStarts, 1);

    seen.changed.clear();
    BNRLPresets::apply (BNRLPresets::all()[11], p.parameters); // again: nothing to do
    // Applying the same preset again reports nothing.
    EXPECT_TRUE (seen.changed.empty());

    BNRLPresets::apply (BNRLPresets::all()[0], p.parameters); // Init restores defaults
    for (auto* param : p.getParameters())
    {
        auto* r = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (r->getParameterID() != "bypass")
            EXPECT_FLOAT_EQ (r->getValue(), r->getDefaultValue()) << r->getParameterID();
    }
    // Init restores every other default but keeps bypass as it was.
    EXPECT_EQ (bypass->getValue(), 1.0f);
    p.removeListener (&seen);
}
