#pragma once

// Keeps the render workers in the audio device's workgroup. The processor
// holds one beside its render pool, installs joinWorkgroup as the pool's
// worker hook before it starts the pool, and passes on every change of the
// device's workgroup; each worker then re-joins at its next cycle (a parked
// one within its 20 ms wait).

#include "platform/AudioWorkgroup.h"

#include <atomic>
#include <cstdint>

namespace engine
{
class RenderPool;

class RenderWorkgroup
{
public:
    // Makes this the pool's worker hook. Before the pool starts.
    void install (RenderPool& pool) noexcept;

    // The device's workgroup changed (from any thread): keep a copy and make
    // every worker of the pool join it.
    void audioWorkgroupContextChanged (const platform::AudioWorkgroup& group, RenderPool& pool) noexcept;

    // The worker hook, on a render worker: leaves the workgroup joined before,
    // if any, and joins the current one when it is valid. context is the
    // RenderWorkgroup; the worker index is not used.
    static void joinWorkgroup (void* context, std::uint32_t index) noexcept;

    // A copy of the current workgroup.
    platform::AudioWorkgroup current() const noexcept;

private:
    mutable std::atomic_flag workgroupLock = ATOMIC_FLAG_INIT; // held only while the workgroup is copied
    platform::AudioWorkgroup workgroup;
};
} // namespace engine
