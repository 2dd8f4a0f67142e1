#pragma once

// The text forms of a pattern document that several writers and readers share:
// the positional lock text of a 328-entry lock array, the keyed lock list, and
// numbers with a fixed count of decimals.

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

using LockArray = std::array<std::int16_t, 328>;

// Locks 0 to n - 1 joined by ",", n being one more than the highest set index
// from 8 on, and at least 8.
juce::String lockText (const std::int16_t* locks);
inline juce::String lockText (const LockArray& locks) { return lockText (locks.data()); }

// Reads a lock text into the first parts' locks: below 0 gives -1, otherwise
// the value held to 127. An empty text changes nothing.
void readLockText (const juce::String& text, std::int16_t* locks);

// The keyed form "index=value,...": indices 0..327 with values 0 or more (held
// to 127) set their entry; every other item is ignored.
LockArray locksOf (const juce::String& text);

// A float with exactly `decimals` decimal places, no exponent.
juce::String fixedText (double value, int decimals);
