#include "engine/GestureHost.h"

#include <thread>

namespace engine
{
namespace gesture
{
Host::Host() = default;

Host::~Host()
{
    published.store (nullptr);
}

bool Host::engaged() const noexcept
{
    for (const auto& l : layers)
        if (l.state == 1)
            return true;
    return false;
}

Layers Host::effective (Masks& masksOut) const noexcept
{
    masksOut = masks;
    return layers;
}

void Host::swapIn (std::shared_ptr<const Snapshot> next)
{
    published.store (next.get(), std::memory_order_seq_cst);
    // A reader that raised busy before the swap may still hold the old
    // snapshot; one that raises it later reads the new one. Wait (off the
    // audio thread) until no tick is being scheduled before letting go.
    while (busy.load (std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    current = std::move (next);
}

void Host::republishLayers (std::uint64_t time)
{
    auto next = std::make_shared<Snapshot>();
    next->layers = layers;
    next->masks = masks;
    next->plan = currentPlan;
    next->time = time;
    swapIn (std::move (next));
    publishedTime = time;
}

void Host::publish (std::shared_ptr<const Plan> newPlan, std::uint64_t inputHash, std::uint64_t time)
{
    auto next = std::make_shared<Snapshot>();
    next->layers = layers;
    next->masks = masks;
    next->plan = newPlan;
    next->time = time;
    currentPlan = std::move (newPlan);
    swapIn (std::move (next));
    planHash = inputHash;
    publishedTime = time;
}
} // namespace gesture
} // namespace engine
