#pragma once

// The remote panel: a small server through which a web browser shows and plays
// the instrument. The processor holds one, made when audio is first prepared.
// Client input reaches the owner through the callbacks, called on the server's
// client threads under the server's mutex.

#include <functional>

namespace qv::remote
{
class RemotePanelServer
{
public:
    static constexpr int g_defaultPort = 8820;

    // A client message of kind 2 to 7 calls these, in this order.
    struct Callbacks
    {
        std::function<void (int pad, float velocity)> padPress;
        std::function<void (int pad)> padRelease;
        std::function<void (int knob, float delta)> knob;
        std::function<void (int button, bool on)> button;
        std::function<void (int page)> page;
        std::function<void (int stage, bool bypassed)> stage;
    };

    RemotePanelServer (int port, Callbacks callbacks);
    ~RemotePanelServer();
    RemotePanelServer (const RemotePanelServer&) = delete;
    RemotePanelServer& operator= (const RemotePanelServer&) = delete;

    // Binds the first free port of twenty from the given one and starts serving.
    void start();

    int port() const noexcept { return firstPort; }
    const Callbacks& callbacks() const noexcept { return handlers; }

private:
    int firstPort;
    Callbacks handlers;
};
} // namespace qv::remote
