// The status line: short capitalised texts that say what an edit did or why it was refused.

#include "processor/PluginProcessor.h"

#include <cstring>

double Processor::messageClock() noexcept
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

void Processor::setMessage (const juce::String& text, double seconds, bool controllerOnly)
{
    MessageRecord next;
    // Keep whole UTF-8 characters when the text is longer than the record.
    const char* utf8 = text.toRawUTF8();
    std::size_t length = std::strlen (utf8);
    if (length >= sizeof (next.text))
    {
        length = sizeof (next.text) - 1;
        while (length > 0 && (static_cast<unsigned char> (utf8[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy (next.text, utf8, length);
    next.text[length] = 0;
    next.start = messageClock();
    next.duration = seconds;
    next.controllerOnly = controllerOnly;

    const juce::SpinLock::ScopedLockType lock (messageLock);
    message = next;
}

void Processor::flashMessage (const juce::String& text)
{
    setMessage (text, messageSeconds, false);
}

void Processor::flashMessageFor (const juce::String& text, double seconds)
{
    setMessage (text, seconds, false);
}

void Processor::flashPushMessageFor (const juce::String& text, double seconds)
{
    setMessage (text, seconds, true);
}

Processor::ShownMessage Processor::shownMessage (double nowSeconds) const
{
    MessageRecord copy;
    {
        const juce::SpinLock::ScopedLockType lock (messageLock);
        copy = message;
    }

    ShownMessage shown;
    shown.controllerOnly = copy.controllerOnly;
    if (copy.duration > 0.0 && nowSeconds - copy.start < copy.duration)
    {
        std::size_t length = std::strlen (copy.text);
        if (length > static_cast<std::size_t> (messageShownBytes))
        {
            length = static_cast<std::size_t> (messageShownBytes);
            while (length > 0 && (static_cast<unsigned char> (copy.text[length]) & 0xC0) == 0x80)
                --length;
        }
        shown.text = juce::String::fromUTF8 (copy.text, static_cast<int> (length));
    }
    return shown;
}

Processor::ShownMessage Processor::shownMessage() const
{
    return shownMessage (messageClock());
}
