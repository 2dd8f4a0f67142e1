#include "engine/machines/ensemble/Zuradovura.h"

namespace engine
{
namespace zuradovura
{
const char* Zuradovura::name() const
{
    return "ZURADOVURA";
}
} // namespace zuradovura
} // namespace engine

namespace engine::zuradovura
{
std::shared_ptr<const Asset> Store::mostRecent() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return latest;
}

void Store::add (std::shared_ptr<const Asset> asset)
{
    const std::lock_guard<std::mutex> hold (lock);
    if (asset != nullptr)
        latest = std::move (asset);
}

void Store::clear()
{
    const std::lock_guard<std::mutex> hold (lock);
    latest.reset();
}

void Store::setDirectory (const std::string& utf8Path)
{
    const std::lock_guard<std::mutex> hold (lock);
    folder = utf8Path;
}

std::string Store::directory() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return folder;
}

// The offline render belongs to the machine's own sound, which is still a
// silent stand-in: until it arrives no render succeeds.
std::shared_ptr<const Asset> renderStep (const RenderRequest&)
{
    return nullptr;
}

Store& store()
{
    static Store instance;
    return instance;
}
} // namespace engine::zuradovura
