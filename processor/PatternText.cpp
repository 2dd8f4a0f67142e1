#include "processor/PatternText.h"

#include <algorithm>
#include <cstdio>

juce::String lockText (const std::int16_t* locks)
{
    int n = 8;
    for (int i = 327; i >= 8; --i)
        if (locks[i] >= 0)
        {
            n = i + 1;
            break;
        }
    juce::String text;
    text.preallocateBytes (static_cast<std::size_t> (n) * 4);
    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
            text << ",";
        text << static_cast<int> (locks[i]);
    }
    return text;
}

void readLockText (const juce::String& text, std::int16_t* locks)
{
    if (text.isEmpty())
        return;
    const auto parts = juce::StringArray::fromTokens (text, ",", "");
    const int count = std::min (parts.size(), 328);
    for (int i = 0; i < count; ++i)
    {
        const int v = parts[i].getIntValue();
        locks[i] = static_cast<std::int16_t> (v < 0 ? -1 : std::min (v, 127));
    }
}

LockArray locksOf (const juce::String& text)
{
    LockArray locks;
    locks.fill (-1);
    for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
    {
        const int eq = item.indexOfChar ('=');
        if (eq <= 0)
            continue;
        const auto indexText = item.substring (0, eq).trim();
        const auto valueText = item.substring (eq + 1).trim();
        if (! indexText.containsOnly ("0123456789") || valueText.isEmpty())
            continue;
        const int index = indexText.getIntValue();
        const int value = valueText.getIntValue();
        if (index < 0 || index >= 328 || value < 0 || (valueText[0] == '-'))
            continue;
        locks[static_cast<std::size_t> (index)] = static_cast<std::int16_t> (std::min (value, 127));
    }
    return locks;
}

juce::String fixedText (double value, int decimals)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, value);
    return juce::String (buffer);
}
