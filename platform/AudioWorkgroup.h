#pragma once

// The audio device's workgroup: the system's grouping of the threads that work
// for one audio device, which a render thread joins so the scheduler sees its
// work as part of the device's deadline. Linux has no such grouping, so here a
// workgroup is always empty and joining it does nothing; the callers keep the
// same shape as where the system offers one.

namespace platform
{
// A thread's membership of a workgroup; leaving happens on reset or destruction.
class WorkgroupToken
{
public:
    void reset() noexcept {}
    explicit operator bool() const noexcept { return false; }
};

class AudioWorkgroup
{
public:
    // True when the workgroup can be joined.
    explicit operator bool() const noexcept { return false; }

    // Makes the calling thread a member for the token's lifetime.
    void join (WorkgroupToken& token) const noexcept { token.reset(); }
};
} // namespace platform
