#include "processor/BlockViews.h"

#include <algorithm>
#include <cmath>
#include <utility>

// ---- RetroGlance

namespace
{
std::uint64_t peakByte (float peak) noexcept
{
    if (peak >= 1.0f)
        return 255;
    return static_cast<std::uint64_t> (std::sqrt (std::max (peak, 0.0f)) * 255.0f + 0.5f);
}
} // namespace

std::uint64_t RetroGlance::columnWord (std::uint64_t number, float columnHigh, float columnLow, std::uint32_t trigs,
                                       std::uint32_t changes) noexcept
{
    return static_cast<std::uint64_t> (trigs & 0xffu) | (static_cast<std::uint64_t> (changes & 0xffu) << 8)
           | (peakByte (columnHigh) << 16) | (peakByte (-columnLow) << 24)
           | (static_cast<std::uint64_t> ((changes >> 8) & 1u) << 32) | (((number + 1) & 0xffffffu) << 40);
}

void RetroGlance::write (const float* left, const float* right, std::uint32_t n, double sampleRate) noexcept
{
    const auto length = static_cast<std::uint32_t> (std::max (sampleRate / 24.0, 64.0));
    if (n > 0 && left != nullptr && right != nullptr)
    {
        auto trigs = trigIn.exchange (0);
        auto changes = changeIn.exchange (0);
        std::uint32_t i = 0;
        while (i < n)
        {
            const auto stretch = std::min (n - i, length - std::min (position, length));
            for (std::uint32_t k = i; k < i + stretch; ++k)
            {
                const float x = (left[k] + right[k]) * 0.5f;
                high = std::max (high, x);
                low = std::min (low, x);
            }
            trigBits |= std::exchange (trigs, 0u);
            changeBits |= std::exchange (changes, 0u);
            position += stretch;
            i += stretch;
            columns[count % columns.size()].store (columnWord (count, high, low, trigBits, changeBits),
                                                   std::memory_order_relaxed);
            if (position >= length)
            {
                ++count;
                position = 0;
                high = low = 0.0f;
                trigBits = changeBits = 0;
                columns[count % columns.size()].store (((count + 1) & 0xffffffu) << 40, std::memory_order_relaxed);
            }
        }
    }
    columnProgress.store (static_cast<std::uint32_t> (static_cast<float> (position) * 65535.0f / static_cast<float> (length)));
    columnCount.store (count);
}

// ---- Audition

bool Audition::stillRead (const Buffer* b) const noexcept
{
    return b != nullptr && (b == inUseCurrent.load() || b == inUsePending.load() || b == requested.load());
}

void Audition::request (std::shared_ptr<const Buffer> buffer, bool loop)
{
    auto& slot = holders[holderNext % holderCount];
    if (slot != nullptr && stillRead (slot.get()))
        parked.push_back (slot);
    slot = buffer;
    holderNext = (holderNext + 1) % holderCount;
    if (buffer != nullptr)
        loopRequested.store (loop);
    requested.store (buffer.get());
    requestCount.fetch_add (1);

    // Buffers the audio thread has handed back are let go here, on this thread.
    parked.erase (std::remove_if (parked.begin(), parked.end(), [this] (const auto& b) { return ! stillRead (b.get()); }),
                  parked.end());
}

void Audition::process (float* left, float* right, std::uint32_t n, double outputRate) noexcept
{
    if (outputRate <= 0.0)
        return;
    const auto count = requestCount.load();
    if (count != seenRequests)
    {
        seenRequests = count;
        // Announce the buffer before relying on it, then make sure it is still the one asked for:
        // the requester lets a buffer go only when no announcement names it.
        const Buffer* wanted = nullptr;
        do
        {
            wanted = requested.load();
            inUsePending.store (wanted);
        } while (requested.load() != wanted);
        pending = wanted;
        switching = true;
    }
    if (current == nullptr && ! switching)
        return;

    const double fade = 0.004 * outputRate;
    const auto step = static_cast<float> (1.0 / fade);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (switching && ! (current != nullptr && gain > 0.0f))
        {
            current = pending;
            inUseCurrent.store (current);
            switching = false;
            looping = loopRequested.load();
            position = 0.0;
            gain = 0.0f;
            playing.store (current);
            if (current == nullptr)
                break;
            rate = current->rate() / outputRate;
        }
        if (current == nullptr)
            break;

        const auto length = static_cast<double> (current->length());
        const bool nearEnd = fade > (length - position) / std::max (rate, 1e-9);
        if (switching || (nearEnd && ! looping))
            gain = std::max (gain - step, 0.0f);
        else
            gain = std::min (gain + step, 1.0f);

        float l = 0.0f, r = 0.0f;
        current->read (position, l, r);
        if (left != nullptr)
            left[i] += gain * l * 0.71f;
        if (right != nullptr && right != left)
            right[i] += gain * r * 0.71f;

        position += rate;
        if (looping && ! switching && position >= length)
            position -= length;
        if (position >= length || (nearEnd && ! looping && gain <= 0.0f))
        {
            current = nullptr;
            inUseCurrent.store (nullptr);
            playing.store (nullptr);
            progress.store (0.0f);
            if (! switching)
                break;
        }
    }
    if (current != nullptr)
        progress.store (static_cast<float> (position / std::max (static_cast<double> (current->length()), 1.0)));
}

// ---- browser::Ring

namespace browser
{
void Ring::play() noexcept
{
    generation.fetch_add (1);
    active.store (true, std::memory_order_release);
}

void Ring::stop() noexcept
{
    generation.fetch_add (1);
    playPosition.store (-1.0f);
}

void Ring::close() noexcept
{
    generation.fetch_add (1);
    active.store (false, std::memory_order_release);
    playPosition.store (-1.0f);
}

bool Ring::push (const float* left, const float* right, float chunkPosition) noexcept
{
    const auto w = writeIndex.load (std::memory_order_relaxed);
    if (w - readIndex.load (std::memory_order_acquire) > chunkCount - 1)
        return false;
    auto& chunk = chunks[w % chunkCount];
    std::copy (left, left + chunkFrames, chunk.left);
    std::copy (right != nullptr ? right : left, (right != nullptr ? right : left) + chunkFrames, chunk.right);
    chunk.position = chunkPosition;
    chunk.generation = generation.load();
    writeIndex.store (w + 1, std::memory_order_release);
    return true;
}

void Ring::mixInto (float* left, float* right, std::uint32_t n) noexcept
{
    if (! isActive())
        return;
    const auto gen = generation.load();
    if (gen != seenGeneration)
    {
        seenGeneration = gen;
        started = false;
        offset = 0;
    }
    auto read = readIndex.load (std::memory_order_relaxed);
    const auto written = writeIndex.load (std::memory_order_acquire);
    while (read < written && chunks[read % chunkCount].generation != gen)
    {
        ++read;
        offset = 0;
    }
    if (! started)
    {
        if (written - read < 4)
        {
            readIndex.store (read, std::memory_order_release);
            return;
        }
        started = true;
    }
    std::uint32_t done = 0;
    while (read < written && done < n)
    {
        const auto& chunk = chunks[read % chunkCount];
        if (chunk.generation != gen)
        {
            ++read;
            offset = 0;
            continue;
        }
        playPosition.store (chunk.position);
        const auto take = std::min (chunkFrames - offset, n - done);
        for (std::uint32_t i = 0; i < take; ++i)
        {
            if (left != nullptr)
                left[done + i] += chunk.left[offset + i];
            if (right != nullptr)
                right[done + i] += chunk.right[offset + i];
        }
        offset += take;
        done += take;
        if (offset >= chunkFrames)
        {
            offset = 0;
            ++read;
        }
    }
    readIndex.store (read, std::memory_order_release);
}
} // namespace browser
