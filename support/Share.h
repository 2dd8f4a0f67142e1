#pragma once

// Files the system hands to the application (opened from the file manager, dropped on the icon) and the
// launch phase during which they arrive. One open handler at a time: the last owner to register wins.

#include <juce_core/juce_core.h>

#include <functional>

namespace share
{
using OpenHandler = std::function<void (const juce::File&)>;

void setOpenHandler (const void* owner, OpenHandler handler);
void clearOpenHandler (const void* owner);

// Called by the application with a file it was asked to open. With no handler registered yet the file waits
// (filesWaiting) and is handed over when a handler arrives. Message thread.
void handOver (const juce::File& file);
bool filesWaiting();

// True while the stand-alone application is still launching, possibly with files to open.
bool launching();
// The application sets this while it starts up; clearing it runs the functions registered with whenLaunched.
void setLaunching (bool isLaunching);

// Runs `function` once launching is over, on the message thread. When launching is already over it is posted
// to the message queue at once.
void whenLaunched (const void* owner, std::function<void()> function);
void clearWhenLaunched (const void* owner);

// The folder under which the application keeps copies of files handed to it from elsewhere, and the test for a
// folder it may delete: a real folder (no link anywhere on its path) strictly inside that root whose name
// begins with "KAVRO Received ".
juce::File receivedRoot();
bool isReceivedFolder (const juce::File& folder);
} // namespace share
