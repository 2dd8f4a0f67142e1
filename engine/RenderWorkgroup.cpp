#include "engine/RenderWorkgroup.h"

#include "engine/RenderPool.h"

namespace engine
{
namespace
{
// Each worker's membership; it leaves the workgroup when the thread ends.
thread_local platform::WorkgroupToken t_token;

class SpinLock
{
public:
    explicit SpinLock (std::atomic_flag& f) noexcept : flag (f)
    {
        while (flag.test_and_set (std::memory_order_acquire))
            while (flag.test (std::memory_order_relaxed)) {}
    }
    ~SpinLock() { flag.clear (std::memory_order_release); }

private:
    std::atomic_flag& flag;
};
} // namespace

void RenderWorkgroup::install (RenderPool& pool) noexcept
{
    pool.workerHook = &RenderWorkgroup::joinWorkgroup;
    pool.hookContext = this;
}

void RenderWorkgroup::audioWorkgroupContextChanged (const platform::AudioWorkgroup& group, RenderPool& pool) noexcept
{
    {
        SpinLock lock (workgroupLock);
        workgroup = group;
    }
    pool.hookGeneration.fetch_add (1, std::memory_order_acq_rel);
}

platform::AudioWorkgroup RenderWorkgroup::current() const noexcept
{
    SpinLock lock (workgroupLock);
    return workgroup;
}

void RenderWorkgroup::joinWorkgroup (void* context, std::uint32_t) noexcept
{
    const auto group = static_cast<const RenderWorkgroup*> (context)->current();
    t_token.reset();
    if (group)
        group.join (t_token);
}
} // namespace engine
