#pragma once

#include <juce_core/juce_core.h>

// The data files compiled into the plug-in, found by their original file names.
class BNRLResources
{
public:
    struct Data
    {
        const void* data = nullptr;
        size_t size = 0;
        bool exists() const { return data != nullptr; }
    };

    // A name not in the main table yields an empty Data.
    static Data get (const char* fileName);
    // The notices text lives in its own table.
    static Data notices();
};
