#include "transport/ws_server_support.h"

#include <chrono>
#include <exception>
#include <future>
#include <memory>

#include "core/trace_print_utf8.h"
#include "transport/handshake_policy.h"

void configureWsServer(WsServer& server) {
  server.init_asio();
  server.set_reuse_addr(true);
  server.clear_access_channels(websocketpp::log::alevel::all);
  server.clear_error_channels(websocketpp::log::elevel::all);
  server.set_error_channels(websocketpp::log::elevel::rerror | websocketpp::log::elevel::fatal);
}

void installHandshakeCheck(WsServer& server, const std::string& token, const char* logName,
                           std::atomic<uint64_t>& refused) {
  server.set_validate_handler([&server, token, logName, &refused](websocketpp::connection_hdl hdl) {
    websocketpp::lib::error_code ec;
    WsServer::connection_ptr con = server.get_con_from_hdl(hdl, ec);
    if (ec || !con) return false;
    const HandshakeVerdict v =
        checkHandshake(con->get_request_header("Authorization"), con->get_request_header("Origin"), token);
    if (v == HandshakeVerdict::Accept) return true;
    refused.fetch_add(1);
    con->set_status(v == HandshakeVerdict::OriginRefused ? websocketpp::http::status_code::forbidden
                                                         : websocketpp::http::status_code::unauthorized);
    TracePrintUtf8("[%s] handshake refused: %s\n", logName, handshakeVerdictText(v));
    return false;
  });
}

int listenOnLoopback(WsServer& server, int basePort, const char* logName) {
  const auto address = websocketpp::lib::asio::ip::make_address("127.0.0.1");
  int port = basePort;
  for (;;) {
    websocketpp::lib::error_code ec;
    server.listen(websocketpp::lib::asio::ip::tcp::endpoint(address, static_cast<unsigned short>(port)), ec);
    if (!ec) break;
    TracePrintUtf8("[%s::start] bind %s:%d failed (%s) — trying next\n", logName, "127.0.0.1", port,
                   ec.message().c_str());
    if (port - basePort >= 10 || port >= 65535) {
      TracePrintUtf8("[%s::start] all %d port attempts failed\n", logName, 11);
      return -1;
    }
    ++port;
  }
  websocketpp::lib::error_code ec;
  server.start_accept(ec);
  if (ec) {
    TracePrintUtf8("[%s::start] start_accept failed: %s\n", logName, ec.message().c_str());
    websocketpp::lib::error_code ignored;
    server.stop_listening(ignored);
    return -1;
  }
  return port;
}

void runWsServerLoop(WsServer& server, const char* logName) {
  for (;;) {
    try {
      server.run();
      return;
    } catch (const std::exception& e) {
      TracePrintUtf8("[%s] io thread exception: %s — restarting io loop\n", logName, e.what());
    } catch (...) {
      TracePrintUtf8("[%s] io thread unknown exception — restarting io loop\n", logName);
    }
    if (server.stopped()) return;
    server.get_io_service().restart();
  }
}

void stopListeningOnIoThread(WsServer& server, const std::thread& ioThread, const char* logName) {
  auto stopNow = [&server, logName] {
    websocketpp::lib::error_code ec;
    server.stop_listening(ec);
    if (ec) TracePrintUtf8("[%s::stop] stop_listening: %s\n", logName, ec.message().c_str());
  };
  if (!ioThread.joinable() || ioThread.get_id() == std::this_thread::get_id() || server.stopped()) {
    stopNow();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> closed = done->get_future();
  websocketpp::lib::asio::post(server.get_io_service(), [stopNow, done] {
    stopNow();
    done->set_value();
  });
  // The loop runs until it is stopped; should it have ended meanwhile, nothing else touches the
  // acceptor any more and it is closed here.
  while (closed.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (server.stopped()) {
      stopNow();
      return;
    }
  }
}
