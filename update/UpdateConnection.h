#pragma once

#include "update/UpdateChecker.h"

#include <atomic>

namespace orvane::update
{
// One worker's network access: the open stream, guarded so the message thread can cancel it.
struct UpdateChecker::Connection
{
    struct Got
    {
        int status = 0;
        juce::MemoryBlock body;
        juce::String error;
    };

    static constexpr int connectTimeoutMs = 20000;

    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
    std::atomic<bool> cancelled { false };

    // Message thread: makes every later call end as "cancelled".
    void cancel();

    bool open (const juce::String& url, const juce::String& extraHeaders, Got& got);
    Got get (const juce::String& url, size_t limit);
    Got download (const juce::String& url, const juce::File& file, juce::int64 expectedSize,
                  const std::function<bool (juce::int64)>& reportProgress);

private:
    void closeStream();
};
} // namespace orvane::update
