#pragma once
// The front end's proxy over the program's own loopback clients, as the end-to-end proxy tests run it
// against the real back end: the clients connected on the test's ports, the proxy installed as the
// client proxy and the stream decoders aimed at it; and the way back.

#include <memory>
#include <utility>

#include "proxy_test_support.h"
#include "transport/proxy/client_proxy.h"
#include "transport/stream_decoder.h"
#include "transport/transport_factory.h"

namespace proxy_test {

// Null when the clients could not be made or did not both connect in time.
inline std::unique_ptr<QKClientProxy> installLoopbackProxy(int commandPort, int streamPort) {
  TransportOptions options;
  options.mode = kTransportModeLoopback;
  options.commandPort = commandPort;
  options.streamPort = streamPort;
  TransportClients own = TransportFactory::create(options);
  if (!own || !waitUntil([&] { return own.command->isConnected() && own.stream->isConnected(); })) return nullptr;
  auto proxy = std::make_unique<QKClientProxy>(std::move(own.command), std::move(own.stream));
  installClientProxy(proxy.get());
  installStreamDecoders(&decodeStreamEvent, &decodeBulkFrame);
  installStreamDecodeTarget(proxy.get());
  return proxy;
}

inline void uninstallLoopbackProxy() {
  installStreamDecodeTarget(nullptr);
  installStreamDecoders(nullptr, nullptr);
  installClientProxy(nullptr);
}

}  // namespace proxy_test
