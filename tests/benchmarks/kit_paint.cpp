// Paint cost of the editor's kit widgets: the six knobs and the two meters, one frame at a
// time, at pixel scale 1 and 2. Every frame moves every knob's value and pushes new meter
// levels, as a busy editor would; the knobs' cached faces must not be rebuilt for that.
#include "kit/Fonts.h"
#include "kit/KitFonts.h"
#include "kit/LedMeter.h"
#include "kit/Palette.h"
#include "kit/RoomKnob.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <memory>
#include <vector>

namespace
{
// One frame of the kit widgets painted straight onto a canvas, without a parent component: it owns
// the fonts the widgets draw with, six knobs and two meters.
struct Frame
{
    pyrel::Fonts fonts = pyrel::Fonts::fromResources();
    pyrelkit::KitFonts kitFonts = pyrelkit::KitFonts::fromResources();
    std::vector<std::unique_ptr<bnrlkit::RoomKnob>> knobs;
    std::vector<std::unique_ptr<pyrel::LedMeter>> meters;

    Frame()
    {
        struct Def
        {
            const char* name;
            pyrelkit::KnobSize size;
            juce::Point<float> centre;
            float d;
        };
        // Centres and diameters are in the 960 by 600 coordinates that `paintFrame` scales to the
        // pixel scale under test.
        const Def defs[] = {
            { "Orbit", pyrelkit::KnobSize::large, { 168, 300 }, 150 },  { "Direction", pyrelkit::KnobSize::large, { 792, 300 }, 150 },
            { "Height", pyrelkit::KnobSize::medium, { 360, 474 }, 56 }, { "Room", pyrelkit::KnobSize::medium, { 480, 474 }, 56 },
            { "Focus", pyrelkit::KnobSize::medium, { 600, 474 }, 56 },  { "Mix", pyrelkit::KnobSize::small, { 178, 572 }, 22 },
        };
        for (const auto& d : defs)
        {
            auto knob = std::make_unique<bnrlkit::RoomKnob> (kitFonts, pyrelkit::Finish::pearl, d.size, d.name,
                                                             pyrel::palette().accent, d.centre, d.d);
            knob->setRange (0.0, 1.0);
            knob->valueText = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + " %"; };
            knob->captionText = [] (double) { return juce::String ("per circle"); };
            knob->texts.minLegend = "Off";
            knob->texts.maxLegend = "Full";
            knobs.push_back (std::move (knob));
        }
        // Only the second knob, "Direction", is drawn bipolar.
        knobs[1]->painter.bipolar = true;
        // The two meters sit side by side at y 544, each 120 by 56.
        for (auto [name, x] : { std::pair { "IN", 24 }, { "OUT", 212 } })
        {
            auto meter = std::make_unique<pyrel::LedMeter> (fonts, name);
            meter->setBounds (x, 544, 120, 56);
            meters.push_back (std::move (meter));
        }
    }

    void paint (juce::Graphics& g, int frame)
    {
        // Knob values swing between 0.05 and 0.95, inside the 0 to 1 range set above, so each
        // frame gives every knob a new value.
        const auto v = 0.5 + 0.45 * std::sin (0.1 * frame);
        for (auto& knob : knobs)
        {
            knob->setValue (v, juce::dontSendNotification);
            paintChild (g, *knob);
        }
        // Meter levels swing between 0 and 1; the second channel gets 70 % of the first.
        const auto level = (float) (0.5 + 0.5 * std::sin (0.23 * frame));
        for (auto& meter : meters)
        {
            meter->push (level, level * 0.7f, 1.0 / 30.0);
            paintChild (g, *meter);
        }
    }

    // Does what a parent would do before painting a child: it moves the origin to the child's
    // position and clips to the child's bounds. The saved state is restored on return, so the next
    // child starts from the untransformed graphics.
    static void paintChild (juce::Graphics& g, juce::Component& c)
    {
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (c.getPosition());
        g.reduceClipRegion (c.getLocalBounds());
        c.paint (g);
    }

    // Sums every knob's face-cache build count, so the benchmark can compare it before and after
    // the timed frames.
    int rebuilds() const
    {
        int n = 0;
        for (const auto& knob : knobs)
            n += knob->painter.cacheBuilds;
        return n;
    }
};

void paintFrame (benchmark::State& state)
{
    // The argument is the pixel scale, 1 or 2, so the canvas is 960 by 600 or 1920 by 1200.
    const auto scale = (float) state.range (0);
    Frame frame;
    juce::Image canvas (juce::Image::ARGB, juce::roundToInt (960 * scale), juce::roundToInt (600 * scale), true);
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (scale));
    frame.paint (g, 0); // builds each knob's face once
    const auto built = frame.rebuilds();

    // Timed frames start at 1, so even the first one differs from the warm-up frame 0.
    int n = 1;
    for (auto _ : state)
    {
        frame.paint (g, n++);
        benchmark::ClobberMemory();
    }
    // Reports how many face caches were built during the timed frames alone; the warm-up builds
    // are subtracted.
    state.counters["face_rebuilds_after_warmup"] = (double) (frame.rebuilds() - built);
}
} // namespace

BENCHMARK (paintFrame)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // The GUI initialiser lives for the whole run, so it is in place before any benchmark creates
    // fonts or components.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
