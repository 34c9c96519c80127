#pragma once
// The front end's proxy over the program's own loopback clients, as the end-to-end proxy tests run it
// against the real back end: the clients connected on the test's ports, the proxy installed as the
// client proxy and the stream decoders aimed at it; and the way back.

#include <cstdio>
#include <memory>
#include <utility>

#include "proxy_test_support.h"
#include "shared/strategy_model/future_strategy.h"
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

// A one-leg long strategy of one lot of a contract for an account, as the add-strategy sender takes it.
inline FutureStrategy oneLegStrategy(const char* accountId, const char* contract) {
  FutureStrategy s;
  std::snprintf(s.account_id, sizeof s.account_id, "%s", accountId);
  std::snprintf(s.underlying, sizeof s.underlying, "%s", contract);
  s.leg_count = 1;
  std::snprintf(s.legs[0].contract, sizeof s.legs[0].contract, "%s", contract);
  std::snprintf(s.legs[0].account_id, sizeof s.legs[0].account_id, "%s", accountId);
  s.legs[0].num = 1;
  s.legs[0].direction = 1;
  s.direction = 1;
  return s;
}

inline void uninstallLoopbackProxy() {
  installStreamDecodeTarget(nullptr);
  installStreamDecoders(nullptr, nullptr);
  installClientProxy(nullptr);
}

}  // namespace proxy_test
