#include "support/Share.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

namespace share
{
namespace
{
struct Registry
{
    std::mutex mutex;
    const void* openOwner = nullptr;
    OpenHandler openHandler;
    std::vector<juce::File> waiting;
    std::vector<std::pair<const void*, std::function<void()>>> afterLaunch;
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::atomic<bool> g_launching { false };

void runAfterLaunch()
{
    std::vector<std::pair<const void*, std::function<void()>>> functions;
    {
        std::lock_guard<std::mutex> lock (registry().mutex);
        functions.swap (registry().afterLaunch);
    }
    for (auto& entry : functions)
        if (entry.second)
            entry.second();
}

void postAfterLaunch()
{
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->callAsync ([] { runAfterLaunch(); });
}

void deliverWaiting()
{
    OpenHandler handler;
    std::vector<juce::File> files;
    {
        std::lock_guard<std::mutex> lock (registry().mutex);
        if (! registry().openHandler)
            return;
        handler = registry().openHandler;
        files.swap (registry().waiting);
    }
    for (auto& file : files)
        handler (file);
}
} // namespace

void setOpenHandler (const void* owner, OpenHandler handler)
{
    {
        std::lock_guard<std::mutex> lock (registry().mutex);
        registry().openOwner = owner;
        registry().openHandler = std::move (handler);
    }
    deliverWaiting();
}

void clearOpenHandler (const void* owner)
{
    std::lock_guard<std::mutex> lock (registry().mutex);
    if (registry().openOwner == owner)
    {
        registry().openOwner = nullptr;
        registry().openHandler = nullptr;
    }
}

void handOver (const juce::File& file)
{
    {
        std::lock_guard<std::mutex> lock (registry().mutex);
        registry().waiting.push_back (file);
    }
    deliverWaiting();
}

bool filesWaiting()
{
    std::lock_guard<std::mutex> lock (registry().mutex);
    return ! registry().waiting.empty();
}

bool launching()
{
    return g_launching.load();
}

void setLaunching (bool isLaunching)
{
    const bool was = g_launching.exchange (isLaunching);
    if (was && ! isLaunching)
        postAfterLaunch();
}

void whenLaunched (const void* owner, std::function<void()> function)
{
    {
        std::lock_guard<std::mutex> lock (registry().mutex);
        registry().afterLaunch.emplace_back (owner, std::move (function));
    }
    if (! launching())
        postAfterLaunch();
}

void clearWhenLaunched (const void* owner)
{
    std::lock_guard<std::mutex> lock (registry().mutex);
    auto& list = registry().afterLaunch;
    list.erase (std::remove_if (list.begin(), list.end(), [owner] (const auto& e) { return e.first == owner; }), list.end());
}

juce::File receivedRoot()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("KAVRO").getChildFile ("Received");
}

bool isReceivedFolder (const juce::File& folder)
{
    if (! folder.getFileName().startsWith ("KAVRO Received "))
        return false;

    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path (folder.getFullPathName().toStdString());
    if (fs::is_symlink (fs::symlink_status (path, error)) || error)
        return false;
    const auto real = fs::canonical (path, error);
    if (error)
        return false;
    const auto root = fs::canonical (fs::path (receivedRoot().getFullPathName().toStdString()), error);
    if (error)
        return false;
    // The canonical path must equal the path as given (no link or ".." on the way) and lie below the root.
    if (real != fs::path (path).lexically_normal())
        return false;
    if (real.parent_path() != root)
        return false;
    return fs::is_directory (real, error) && ! error;
}
} // namespace share
