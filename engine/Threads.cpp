#include "engine/Threads.h"

#include "platform/Threads.h"

namespace engine
{
namespace
{
char lowerAscii (char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
}

// Whether name, lower-cased, begins with prefix (given in lower case).
bool beginsWith (std::string_view name, std::string_view prefix) noexcept
{
    if (name.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii (name[i]) != prefix[i])
            return false;
    return true;
}
} // namespace

const char* threadRoleName (ThreadRole role) noexcept
{
    switch (role)
    {
        case ThreadRole::audio: return "AUDIO";
        case ThreadRole::renderPool: return "RENDER POOL";
        case ThreadRole::ui: return "UI";
        case ThreadRole::workers: return "WORKERS";
        case ThreadRole::other: break;
    }
    return "OTHER";
}

ThreadRole classifyThread (std::string_view name, bool isAudio, bool isUI) noexcept
{
    if (isAudio)
        return ThreadRole::audio;
    if (isUI)
        return ThreadRole::ui;
    if (beginsWith (name, "kavro render"))
        return ThreadRole::renderPool;
    if (beginsWith (name, "kavro ui"))
        return ThreadRole::ui;
    if (beginsWith (name, "opengl renderer"))
        return ThreadRole::ui;
    if (name.size() == 21 && beginsWith (name, "com.apple.main-thread"))
        return ThreadRole::ui;
    if (beginsWith (name, "kavro"))
        return ThreadRole::workers;
    return ThreadRole::other;
}

void nameThisThread (const char* name) noexcept
{
    platform::setThisThreadName (name);
}

void* currentThreadHandle() noexcept
{
    return platform::currentThread();
}

void setThisThreadPriorityHint (ThreadPriorityHint hint) noexcept
{
    auto qos = platform::QosClass::utility;
    if (hint == ThreadPriorityHint::userInitiated)
        qos = platform::QosClass::userInitiated;
    else if (hint == ThreadPriorityHint::userInteractive)
        qos = platform::QosClass::userInteractive;
    platform::setThisThreadQos (qos);
}
} // namespace engine
