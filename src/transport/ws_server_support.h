#pragma once
// What the two back-end servers share inside their websocketpp translation units (compiled as C++17):
// one listening endpoint, plain or TLS, behind an interface of its own so that the servers' session
// and routing logic is written once; the handshake check; listening with port probing; and the I/O
// loop that restarts after an exception. Included only by those units.

#include <websocketpp/common/connection_hdl.hpp>
#include <websocketpp/common/system_error.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "transport/handshake_policy.h"
#include "transport/tls_settings.h"

using WsHdl = websocketpp::connection_hdl;

class ServerEndpoint {
 public:
  struct Handlers {
    std::function<void(WsHdl)> onOpen;
    std::function<void(WsHdl)> onClose;
    std::function<void(WsHdl, const std::string&)> onMessage;
    std::function<void(WsHdl)> onPing;  // the ping is answered in any case
  };

  virtual ~ServerEndpoint() = default;
  // Installs the token and Origin check (refusals counted) and the handlers; before listening.
  virtual void install(const ExpectedToken& expected, const char* logName, std::atomic<uint64_t>& refused,
                       Handlers handlers) = 0;
  // Listens on address from basePort upward (tries ports in all) and starts accepting, at most a cap
  // of connections at once under the process's descriptor limit (accept_pace.h); the port or -1.
  virtual int listen(const std::string& address, int basePort, int tries, const char* logName) = 0;
  // Runs the loop until it is stopped, restarting it after an exception.
  virtual void runLoop(const char* logName) = 0;
  // Stops accepting. The acceptor belongs to the I/O thread, which starts the next accept whenever
  // one completes: closing it from another thread races that, so the close is run there (directly
  // when called on it, or when its loop no longer runs) and waited for.
  virtual void stopListening(const std::thread& ioThread, const char* logName) = 0;
  virtual void stop() = 0;
  virtual void post(std::function<void()> task) = 0;

  // Connection calls; a connection that has gone answers with an error (or 0 / nothing).
  virtual websocketpp::lib::error_code send(WsHdl hdl, const void* data, std::size_t length) = 0;
  virtual void close(WsHdl hdl, uint16_t code, const std::string& reason) = 0;
  virtual void terminate(WsHdl hdl) = 0;
  // The connections held now (accepted, in their handshake or open); at most the listener's cap.
  virtual std::size_t connectionCount() const = 0;
  // Bytes queued for the connection; false when it has gone. On the I/O thread only.
  virtual bool bufferedAmount(WsHdl hdl, std::size_t* bytes) = 0;
};

// An endpoint for plain WebSocket (the loopback servers).
std::unique_ptr<ServerEndpoint> makePlainServerEndpoint();
// An endpoint for WebSocket over TLS; null with the reason when the certificate or key do not load.
std::unique_ptr<ServerEndpoint> makeTlsServerEndpoint(const TlsServerSettings& settings, std::string* error);

inline constexpr const char* kLoopbackAddress = "127.0.0.1";
