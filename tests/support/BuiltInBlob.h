#pragma once

#include <cstddef>

namespace bnrltest
{
struct Blob
{
    const void* data = nullptr;
    size_t size = 0;
    bool exists() const { return data != nullptr && size > 0; }
};

// The HRIR blob the plug-in embeds, read from the source tree so that the engine and its bank
// are tested without the plug-in's resource tables.
Blob builtInBlob();
} // namespace bnrltest
