#pragma once

#include <juce_core/juce_core.h>

// A text one thread may set while others read it (a host may select programs from its own
// thread while the editor shows the preset name): each access copies it under a lock.
class SharedText
{
public:
    SharedText() = default;

    SharedText& operator= (const juce::String& newText);
    SharedText& operator= (const char* newText) { return *this = juce::String (newText); }

    juce::String get() const;
    operator juce::String() const { return get(); }

    bool isEmpty() const { return get().isEmpty(); }
    bool isNotEmpty() const { return get().isNotEmpty(); }
    void clear() { *this = juce::String(); }

private:
    mutable juce::SpinLock lock;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE (SharedText)
};

inline bool operator== (const SharedText& a, const juce::String& b) { return a.get() == b; }
inline bool operator== (const juce::String& a, const SharedText& b) { return a == b.get(); }
inline bool operator== (const SharedText& a, const char* b) { return a.get() == b; }
inline bool operator!= (const SharedText& a, const juce::String& b) { return a.get() != b; }
inline std::ostream& operator<< (std::ostream& out, const SharedText& t) { return out << t.get(); }
