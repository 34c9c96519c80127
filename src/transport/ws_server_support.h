#pragma once
// What the two loopback servers share inside their websocketpp translation units (compiled as C++17):
// the endpoint type, the handshake check, listening on loopback with port probing and the I/O thread
// that restarts its loop after an exception. Included only by those units.

#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <atomic>
#include <string>
#include <thread>

using WsServer = websocketpp::server<websocketpp::config::asio>;

// Sets up the endpoint as both servers want it: Asio, address reuse, no access log.
void configureWsServer(WsServer& server);
// Installs the token and Origin check as the validate handler; counts refusals.
void installHandshakeCheck(WsServer& server, const std::string& token, const char* logName,
                           std::atomic<uint64_t>& refused);
// Listens on 127.0.0.1 from basePort upward (11 tries) and starts accepting; the port or -1.
int listenOnLoopback(WsServer& server, int basePort, const char* logName);
// Runs the endpoint's loop until it is stopped, restarting it after an exception.
void runWsServerLoop(WsServer& server, const char* logName);
// Stops accepting. The acceptor belongs to the I/O thread, which starts the next accept whenever
// one completes: closing it from another thread races that, so the close is run there (directly when
// called on it, or when its loop no longer runs) and waited for.
void stopListeningOnIoThread(WsServer& server, const std::thread& ioThread, const char* logName);
