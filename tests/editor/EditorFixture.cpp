/*
 * Gives each editor test its own HOME and processor; `SetUp` moves HOME into the temporary folder
 * before creating the processor, and `TearDown` destroys the processor before deleting that folder
 * and restoring HOME.
 */
#include "EditorFixture.h"

#include "editor/WindowSize.h"
#include "support/EditorTestAccess.h"
#include <cstdlib>

void EditorTest::SetUp()
{
    // Saved so that `TearDown` can put the real HOME back.
    previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    home.getFile().createDirectory();
    ::setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    processor = std::make_unique<BNRLProcessor>();
}

void EditorTest::TearDown()
{
    // The processor goes first, before the folder it may use is deleted.
    processor.reset();
    home.getFile().deleteRecursively();
    ::setenv ("HOME", previousHome.toRawUTF8(), 1);
}

juce::File EditorTest::settingsFile() const
{
    return windowsize::options (EditorTestAccess::settingsName).getDefaultFile();
}

std::unique_ptr<PyrelEditor> EditorTest::openEditor()
{
    return std::make_unique<PyrelEditor> (*processor);
}

void EditorTest::tick (PyrelEditor& editor, double seconds)
{
    // Backdates the recorded last tick by `seconds`, so the next `timerCallback` sees that much
    // time as having passed.
    EditorTestAccess (editor).lastTickMs() = juce::Time::getMillisecondCounterHiRes() - seconds * 1000.0;
    editor.timerCallback();
}
