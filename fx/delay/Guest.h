#pragma once

// The holder of one hosted engine inside an effect slot (a drone or live
// engine in the delay slot, a band reverb in the reverb slot). This form holds
// what the track chain writes into it: the running sample clock and the flag
// that the chain drives it. The engine, its fades and its ring-out arrive with
// the hosted engines.

#include <cstdint>

namespace qv::fx
{
template <class Engine, unsigned Piece>
struct Guest
{
    static constexpr unsigned piece = Piece; // frames per piece of work

    bool active = false;      // the slot currently selects this engine
    std::uint64_t clock = 0;  // frames processed, or the chain's clock when driven
    bool clockDriven = false; // the chain writes its running frame total into clock
};
} // namespace qv::fx
