#pragma once

// The "ZURADOVURA" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace engine
{
namespace zuradovura
{
// The rendered zuradovura a machine plays.
class Asset;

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
