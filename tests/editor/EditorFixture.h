#pragma once

#include "editor/PyrelEditor.h"
#include <gtest/gtest.h>

// Every editor test runs with HOME in a scratch folder, so the window-size file and the preset
// folder the editor touches are the test's own.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    juce::File settingsFile() const;
    std::unique_ptr<PyrelEditor> openEditor();
    // Lets the editor's timer believe `seconds` passed since its last tick, then ticks.
    void tick (PyrelEditor& editor, double seconds);

    juce::TemporaryFile home { juce::String(), juce::TemporaryFile::useHiddenFile };
    juce::String previousHome;
    std::unique_ptr<BNRLProcessor> processor;
};
