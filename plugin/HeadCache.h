#pragma once

#include "dsp/HrirBank.h"
#include "dsp/SofaHead.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Heads converted from SOFA files, shared by every instance in the process and keyed by the
// file's content (not its name) and the equalisation: another instance, or the same file under
// another name, reuses the first conversion. An entry lives while an instance holds it.
class HeadCache
{
public:
    using Equalisation = bnrl::SofaHead::Equalisation;
    using Converter = std::function<bnrl::SofaHead::Result (const void* data, size_t size, Equalisation,
                                                            const void* builtIn, size_t builtInSize)>;

    struct Head
    {
        bnrl::HrirBank bank; // parsed, not prepared: each instance prepares a copy
        juce::String name;
    };

    struct Outcome
    {
        std::shared_ptr<const Head> head; // null when refused
        juce::String error;               // one sentence when refused
    };

    // The library's converter of SOFA files' bytes.
    static Converter sofaConverter();

    // The content hash a project keeps with its choice: XXH3-128 of the bytes, in hex. Fast
    // enough that a second load of a head costs well under a millisecond; it tells files apart,
    // it does not guard against forgery (the user picks the file anyway).
    static juce::String contentHash (const void* data, size_t size);

    // The converted head for these bytes (whose hash is given), converting them only when no
    // instance holds a conversion of the same content and equalisation. Not for the audio thread.
    static Outcome get (const void* data, size_t size, const juce::String& hash, Equalisation equalisation,
                        const Converter& convert, const void* builtIn, size_t builtInSize);

    // Conversions run so far in this process.
    static int conversions();
};
