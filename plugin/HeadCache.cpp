/*
 * Converts head bytes at most once per content and equalisation across the process and hands out
 * shared, read-only results. The table holds weak pointers, so it never keeps a head alive; get
 * looks up first, then serialises conversions behind one mutex and looks up again before
 * converting. The entries mutex guards only the table and the counter, so look-ups are not held up
 * by a running conversion.
 */
#include "plugin/HeadCache.h"

// Header-only, so the plug-in needs no xxHash library at run time.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <map>
#include <mutex>
#include <utility>

namespace
{
struct Shared
{
    std::mutex entries;    // guards table; held only for look-ups
    std::mutex converting; // one conversion at a time, so two instances never convert the same file twice
    std::map<std::pair<juce::String, int>, std::weak_ptr<const HeadCache::Head>> table;
    int conversions = 0;
};

Shared& shared()
{
    static Shared s;
    return s;
}

std::shared_ptr<const HeadCache::Head> lookUp (const std::pair<juce::String, int>& key)
{
    auto& s = shared();
    const std::lock_guard<std::mutex> guard (s.entries);
    const auto found = s.table.find (key);
    // An expired entry comes back as null, which get treats as a miss.
    return found != s.table.end() ? found->second.lock() : nullptr;
}
} // namespace

HeadCache::Converter HeadCache::sofaConverter()
{
    using FromBytes = bnrl::SofaHead::Result (*) (const void*, size_t, Equalisation, const void*, size_t);
    return static_cast<FromBytes> (&bnrl::SofaHead::convert);
}

juce::String HeadCache::contentHash (const void* data, size_t size)
{
    XXH128_canonical_t digest {};
    // The canonical form fixes the byte order, so the 32 hex digits are the same on every
    // platform.
    XXH128_canonicalFromHash (&digest, XXH3_128bits (data, size));
    return juce::String::toHexString (digest.digest, (int) sizeof (digest.digest), 0);
}

HeadCache::Outcome HeadCache::get (const void* data, size_t size, const juce::String& hash, Equalisation equalisation,
                                   const Converter& convert, const void* builtIn, size_t builtInSize)
{
    const std::pair<juce::String, int> key { hash, (int) equalisation };
    if (auto head = lookUp (key))
        return { std::move (head), {} };

    auto& s = shared();
    const std::lock_guard<std::mutex> one (s.converting);
    // Another thread may have finished this very conversion while this one waited for the lock.
    if (auto head = lookUp (key))
        return { std::move (head), {} };

    const auto result = convert (data, size, equalisation, builtIn, builtInSize);
    if (! result.ok())
        return { nullptr, result.error.empty() ? juce::String ("The file could not be turned into a head.")
                                               : juce::String::fromUTF8 (result.error.c_str()) };

    auto head = std::make_shared<Head>();
    if (! head->bank.load (result.blob.data(), result.blob.size()))
        return { nullptr, "The file did not give a head that can be played." };
    head->name = juce::String::fromUTF8 (result.name.c_str());
    const std::lock_guard<std::mutex> guard (s.entries);
    ++s.conversions;
    // Entries whose heads no instance holds any more are dropped as new ones arrive.
    for (auto it = s.table.begin(); it != s.table.end();)
        it = it->second.expired() ? s.table.erase (it) : std::next (it);
    // The new head replaces any expired entry under the same key; only the returned shared pointer
    // and its copies keep it alive.
    s.table[key] = head;
    return { std::move (head), {} };
}

int HeadCache::conversions()
{
    auto& s = shared();
    const std::lock_guard<std::mutex> guard (s.entries);
    return s.conversions;
}
