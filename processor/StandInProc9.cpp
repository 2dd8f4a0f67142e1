// Stand-in for the remote panel server until its own code arrives: it keeps the
// port and the callbacks and serves nothing.

#include "controller/RemotePanelServer.h"

#include <utility>

namespace qv::remote
{
RemotePanelServer::RemotePanelServer (int port, Callbacks callbacks) : firstPort (port), handlers (std::move (callbacks)) {}

RemotePanelServer::~RemotePanelServer() = default;

void RemotePanelServer::start() {}
} // namespace qv::remote
