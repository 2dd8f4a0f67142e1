#pragma once

// What every thread of the program goes through: naming itself, choosing a
// scheduling class, and telling which kind of thread a named thread is.

#include <cstdint>
#include <string_view>

namespace engine
{
// Kinds of threads whose processor load is shown apart.
enum class ThreadRole : std::uint8_t
{
    audio = 0,      // the thread the audio block path last recorded
    renderPool = 1, // the render pool's workers
    ui = 2,         // the message thread and the window's drawing threads
    workers = 3,    // every other thread the program named
    other = 4       // threads of the system and of libraries
};
inline constexpr int threadRoleCount = 5;

// "AUDIO", "RENDER POOL", "UI", "WORKERS"; "OTHER" for anything else.
const char* threadRoleName (ThreadRole role) noexcept;

// Which role a thread of that name plays; the flags say the thread is the
// recorded audio thread or the message thread, and win over the name.
ThreadRole classifyThread (std::string_view name, bool isAudio, bool isUI) noexcept;

// Scheduling classes a background thread may ask for; any other value is
// taken as utility.
enum class ThreadPriorityHint : std::int32_t
{
    utility = 0,
    userInitiated = 1,
    userInteractive = 2
};

// Names the calling thread, e.g. "kavro stems". The system may keep only the
// front of a long name.
void nameThisThread (const char* name) noexcept;

// The calling thread's handle, comparable with the handles ThreadLoad finds.
void* currentThreadHandle() noexcept;

// Sets the calling thread's scheduling class; a failure is ignored.
void setThisThreadPriorityHint (ThreadPriorityHint hint) noexcept;
} // namespace engine
