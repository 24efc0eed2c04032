/*
 * Implements the fake converter, which accepts text beginning "FAKESOFA", and the writer that
 * produces such files.
 */
#include "support/FakeSofa.h"

#include "support/BuiltInBlob.h"

#include <cstring>

namespace bnrltest
{
HeadCache::Converter FakeSofa::converter()
{
    // The lambda copies the shared pointer, so its count outlives this FakeSofa and all copies
    // share one total.
    auto counter = calls;
    return [counter] (const void* data, size_t size, HeadCache::Equalisation, const void*, size_t)
    {
        ++*counter;
        bnrl::SofaHead::Result result;
        const juce::String text (static_cast<const char*> (data), size);
        if (! text.startsWith ("FAKESOFA"))
        {
            result.error = refusal;
            return result;
        }
        result.blob = mirroredBlob();
        // For "FAKESOFA Lead\n", the first line is "FAKESOFA Lead", so the name is "Lead".
        result.name = text.upToFirstOccurrenceOf ("\n", false, false).fromFirstOccurrenceOf ("FAKESOFA ", false, false).trim().toStdString();
        return result;
    };
}

juce::File FakeSofa::write (const juce::File& folder, const juce::String& fileName, const juce::String& name)
{
    auto file = folder.getChildFile (fileName);
    file.replaceWithText ("FAKESOFA " + name + "\n");
    return file;
}
} // namespace bnrltest
