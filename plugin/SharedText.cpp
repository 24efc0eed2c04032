/*
 * Every set and every read holds the spin lock, so a reader always copies a whole text.
 */
#include "plugin/SharedText.h"

SharedText& SharedText::operator= (const juce::String& newText)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    text = newText;
    return *this;
}

juce::String SharedText::get() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return text;
}
