#pragma once

// The session log: one plain-text file that every subsystem writes short tagged
// lines to. Private paths are replaced by "~" before anything is stored. Lines
// logged from the audio thread are refused and only counted.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace report
{
// Formats and stores one line: time stamp, tag padded to 8, text. Refused (and
// counted) when the calling thread is inside an AudioThread scope.
void log (const juce::String& tag, const juce::String& text);

juce::File logFolder();
juce::File logFile();
juce::File crashFolder();
juce::String homePath();

// Replaces the user's home folder in a text by "~" where it stands as a whole path.
juce::String scrub (const juce::String& text);

// Marks the calling thread as the audio thread while alive; guards nest.
class AudioThread
{
public:
    AudioThread() noexcept;
    ~AudioThread();
    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

private:
    bool previous;
};

bool onAudioThread() noexcept;
std::int64_t linesWritten() noexcept;
std::int64_t refusedFromAudioThread() noexcept;

// True when KAVRO_NO_LOG is set, not empty and does not begin with '0', unless
// folders are redirected for a test.
bool disabled();

void setFoldersForTest (const juce::File& logFolder, const juce::File& crashFolder, const juce::String& home);
void setRotateBytesForTest (std::int64_t bytes);

// Log sessions: the first start writes the launch header and a running marker;
// the last end writes "quit clean" and removes the marker. A marker left by a dead
// process is reported as a crash at the next start.
void startSession (const juce::String& format, const juce::String& host);
void endSession();
bool sessionActive();
bool uncleanLastTime();
bool takeCrashOffer();

juce::String versionText();
juce::String buildId();
juce::StringArray buildLines();

// The time-stamp form every log line starts with.
juce::String timeStamp (juce::Time when);
} // namespace report
