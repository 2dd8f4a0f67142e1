// The shell's gesture input service: gathers the eight tracks' part of the
// gesture input, hashes it with the effective layers and the saved lanes, and
// rebuilds and publishes the plan only when that hash changed.

#include "engine/Gesture.h"
#include "engine/Shell.h"

namespace engine
{
namespace
{
std::uint64_t combine (std::uint64_t h, std::uint64_t v) noexcept
{
    return h ^ ((h << 6) + 0x9e3779b97f4a7c15ull + (h >> 2) + v);
}
} // namespace

std::unique_ptr<gesture::Input> Shell::gestureInput() const
{
    auto input = std::make_unique<gesture::Input>();
    fillGestureInput (*input);
    return input;
}

void Shell::fillGestureInput (gesture::Input& out) const noexcept
{
    for (unsigned k = 0; k < kTracks; ++k)
        tracks[k].gestureInput (out.tracks[k]);
}

bool Shell::serviceGesture (const gesture::Key* key)
{
    gesture::Host& host = sequencer.gestures;
    if (! host.engaged())
    {
        if (host.layerTime != host.publishedTime)
            host.republishLayers (host.layerTime);
        return false;
    }
    std::unique_ptr<gesture::Input> input = gestureInput();
    serviceGestureInput (*input, key);
    return true;
}

void Shell::serviceGestureInput (gesture::Input& input, const gesture::Key* key)
{
    gesture::Host& host = sequencer.gestures;
    const std::uint64_t time = host.layerTime;
    input.key = key != nullptr ? *key : gesture::harmony::estimateKey (input);

    gesture::Masks masks {};
    const gesture::Layers layers = host.effective (masks);
    const std::shared_ptr<const gesture::SavedLanes> saved = host.savedShared();

    std::uint64_t h = gesture::hashInput (input);
    for (unsigned j = 0; j < 4; ++j)
    {
        const gesture::Layer& l = layers[j];
        h = combine (h, l.state);
        if (l.state != 1)
            continue;
        h = combine (h, l.tracks);
        h = combine (h, (std::uint64_t) l.key[0] | ((std::uint64_t) l.key[1] << 8));
        h = combine (h, l.key[2]);
        h = combine (h, masks[j]);
        if (masks[j] != 0 && saved != nullptr)
        {
            const gesture::SavedLane& lane = (*saved)[j];
            h = combine (h, lane.word);
            for (auto b : lane.bytes)
                h = combine (h, b);
        }
    }

    if (host.plan() != nullptr && host.planHash == h)
    {
        if (time != host.publishedTime)
            host.republishLayers (time);
        return;
    }
    host.publish (gesture::buildPlan (input, layers, masks, saved), h, time);
}
} // namespace engine
