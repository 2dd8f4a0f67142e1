#pragma once

// Hands whole engines from the thread that builds them to the audio thread
// without a lock: the owner offers a new engine, the audio thread takes it
// between blocks and leaves the engine it replaced for the owner to free. The
// audio thread never waits, allocates or frees here.
//
// One owner thread at a time offers (owners that offer from several threads
// serialise their offers among themselves); one audio thread takes.

#include <atomic>
#include <memory>

namespace qv::fx
{
// Deletes through a function chosen where the type was complete, so holders
// of forward-declared engines can be destroyed anywhere.
template <class T>
struct ErasedDelete
{
    void (*destroy) (T*) = nullptr;
    void operator() (T* p) const noexcept
    {
        if (p != nullptr && destroy != nullptr)
            destroy (p);
    }
};

template <class T>
using Owned = std::unique_ptr<T, ErasedDelete<T>>;

template <class T>
void destroyEngine (T* p) noexcept
{
    delete p;
}

template <class T>
class Handover
{
public:
    Handover() = default;
    Handover (const Handover&) = delete;
    Handover& operator= (const Handover&) = delete;
    ~Handover()
    {
        free (incoming.exchange (nullptr));
        free (retired.exchange (nullptr));
    }

    // Owner thread: frees what the audio thread gave back, then offers the
    // engine; an earlier offer the audio thread has not taken yet is freed
    // unseen. Frees memory: never on the audio thread.
    void offer (std::unique_ptr<T> engine)
    {
        collect();
        if (engine == nullptr)
            return;
        destroy.store (&destroyEngine<T>, std::memory_order_relaxed);
        free (incoming.exchange (engine.release(), std::memory_order_acq_rel));
    }

    // Owner thread: frees an engine the audio thread has replaced.
    void collect() { free (retired.exchange (nullptr, std::memory_order_acquire)); }

    // Audio thread: installs an offered engine into the holder and keeps the
    // replaced one for the owner. Returns true when a new engine came in. Does
    // nothing while the owner has not collected the last replaced engine.
    bool take (Owned<T>& holder) noexcept
    {
        if (incoming.load (std::memory_order_relaxed) == nullptr)
            return false;
        if (retired.load (std::memory_order_acquire) != nullptr)
            return false;
        T* next = incoming.exchange (nullptr, std::memory_order_acq_rel);
        if (next == nullptr)
            return false;
        retired.store (holder.release(), std::memory_order_release);
        holder = Owned<T> (next, ErasedDelete<T> { destroy.load (std::memory_order_relaxed) });
        return true;
    }

    // True while an offered engine waits to be taken.
    bool waiting() const noexcept { return incoming.load (std::memory_order_acquire) != nullptr; }

private:
    void free (T* p) noexcept
    {
        if (p != nullptr)
        {
            if (auto* d = destroy.load (std::memory_order_relaxed))
                d (p);
        }
    }

    std::atomic<T*> incoming { nullptr };
    std::atomic<T*> retired { nullptr };
    std::atomic<void (*) (T*)> destroy { nullptr };
};
} // namespace qv::fx
