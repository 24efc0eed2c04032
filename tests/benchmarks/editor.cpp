// Cost of the editor: opening it (construction and the first full paint, which builds the
// picture caches), one busy display tick with a moving, loud source followed by the repaint it
// asks for, at 100 % and 200 %, and one idle tick.
#include "editor/PyrelEditor.h"
#include "support/EditorTestAccess.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
juce::Image paintAll (PyrelEditor& editor, float scale)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
}

void openEditor (benchmark::State& state)
{
    BNRLProcessor processor;
    for (auto _ : state)
    {
        PyrelEditor editor (processor);
        benchmark::DoNotOptimize (paintAll (editor, 1.0f));
    }
}
BENCHMARK (openEditor)->Unit (benchmark::kMillisecond);

void busyTick (benchmark::State& state)
{
    const float scale = (float) state.range (0) / 100.0f;
    BNRLProcessor processor;
    PyrelEditor editor (processor);
    EditorTestAccess in (editor);
    juce::Image canvas (juce::Image::RGB, juce::roundToInt (960 * scale), juce::roundToInt (600 * scale), true);
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
    }
    float azimuth = 0.0f;
    for (auto _ : state)
    {
        azimuth = azimuth > 179.0f ? -180.0f : azimuth + 1.5f;
        processor.engine.displayAzimuth.store (azimuth);
        processor.engine.outputPeakL.store (0.5f);
        processor.engine.outputPeakR.store (0.4f);
        processor.engine.inputPeakL.store (0.3f);
        editor.timerCallback();
        // What the tick asked to redraw: the dot's box and the meters, drawn as the host would.
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (in.position().getBounds().expanded (2));
        in.content().paintEntireComponent (g, true);
    }
}
BENCHMARK (busyTick)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

// A tick with a still, silent source: nothing to redraw, only the processor is polled.
void idleTick (benchmark::State& state)
{
    BNRLProcessor processor;
    PyrelEditor editor (processor);
    for (int i = 0; i < 8; ++i)
        editor.timerCallback();
    for (auto _ : state)
        editor.timerCallback();
}
BENCHMARK (idleTick)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
