#pragma once

// The "ZURADOVURA" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace engine
{
namespace zuradovura
{
// The rendered zuradovura a machine plays: shared and immutable once made.
class Asset
{
public:
    std::uint64_t id = 0;
    std::uint32_t generation = 0; // 1 for a first render, one more for each render of a render
    std::string name;
};

// Everything that shapes one step's sound, taken from the engine for a render.
struct RenderRequest
{
    std::uint16_t kind = 0;
    std::uint32_t flavour = 0;
    std::array<std::uint8_t, 328> knobs {};
    std::array<std::int16_t, 328> stepLocks = unset();     // -1 unlocked
    int note = 60;                                  // 0..127
    std::array<std::int16_t, 328> preparedLocks = unset(); // -1 none
    float velocity = 1.0f;
    unsigned ratchets = 1;
    double tempo = 120.0;
    std::shared_ptr<const Asset> asset; // what the track plays now, when it is a zuradovura
    std::string name;                   // "KICK T1 S5"

    static std::array<std::int16_t, 328> unset()
    {
        std::array<std::int16_t, 328> a {};
        a.fill (-1);
        return a;
    }
};

// Renders a step offline into a new asset; nothing when it can't.
std::shared_ptr<const Asset> renderStep (const RenderRequest& request);

// The zuradovuras made so far in this program run; any thread may ask.
class Store
{
public:
    // The asset added last, or none.
    std::shared_ptr<const Asset> mostRecent() const;
    void add (std::shared_ptr<const Asset> asset);
    void clear();
    // The folder where assets are saved and loaded (a UTF-8 path; empty: none yet).
    void setDirectory (const std::string& utf8Path);
    std::string directory() const;

private:
    mutable std::mutex lock;
    std::shared_ptr<const Asset> latest;
    std::string folder;
};
Store& store();

class Zuradovura : public standin::Silent<Machine, standin::g_texturePanel>
{
public:
    const char* name() const override;

    // State that all zuradovura instances of one track share.
    struct Link
    {
        std::array<double, 4> values { 60.0, 0.0, 0.0, 0.0 };
    };

    // Given by the track off the audio thread.
    void setAsset (std::shared_ptr<const Asset> newAsset) { asset = std::move (newAsset); }
    void setLink (std::shared_ptr<Link> newLink) { link = std::move (newLink); }

    std::shared_ptr<const Asset> asset;
    std::shared_ptr<Link> link;
};
} // namespace zuradovura
} // namespace engine
