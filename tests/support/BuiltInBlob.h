#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The built-in blob with the ears of every direction swapped: another head, with the same grid,
// length and timing, that hears a source on the right as the built-in one hears it on the left.
std::vector<uint8_t> mirroredBlob();
} // namespace bnrltest
