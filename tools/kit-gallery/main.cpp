// Renders the widget kit gallery sheet: every widget in every state at scale 1 and 2.
// Usage: kit-gallery [output.png]   (default docs/kit-gallery.png)
#include "GallerySheet.h"

#include <iostream>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "docs/kit-gallery.png"));

    GallerySheet sheet;
    const auto one = sheet.render (1.0f);
    const auto two = sheet.render (2.0f);

    // Scale 1 on top, scale 2 below it.
    juce::Image page (juce::Image::ARGB, two.getWidth(), one.getHeight() + two.getHeight(), true);
    {
        juce::Graphics g (page);
        g.fillAll (juce::Colour (0xFF101012));
        g.drawImageAt (one, 0, 0);
        g.drawImageAt (two, 0, one.getHeight());
    }

    out.getParentDirectory().createDirectory();
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (page, stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << out.getFullPathName() << " (" << page.getWidth() << " x " << page.getHeight() << ")\n";
    return 0;
}
