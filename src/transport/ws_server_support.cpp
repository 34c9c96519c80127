#include "transport/ws_server_support.h"

#include <websocketpp/config/asio.hpp>
#include <websocketpp/server.hpp>

#include <chrono>
#include <exception>
#include <future>
#include <type_traits>
#include <utility>

#include "core/trace_print_utf8.h"
#include "transport/tls_context.h"
#include "transport/ws_no_delay.h"

namespace {

template <class Config>
class EndpointOf final : public ServerEndpoint {
 public:
  using Server = websocketpp::server<Config>;
  using ConnectionPtr = typename Server::connection_ptr;
  using MessagePtr = typename Server::message_ptr;

  explicit EndpointOf(TlsContextPtr tls = nullptr) : tls_(std::move(tls)) {
    server_.init_asio();
    server_.set_reuse_addr(true);
    server_.clear_access_channels(websocketpp::log::alevel::all);
    server_.clear_error_channels(websocketpp::log::elevel::all);
    server_.set_error_channels(websocketpp::log::elevel::rerror | websocketpp::log::elevel::fatal);
    sendFramesWithoutDelay(server_);
    if constexpr (std::is_same_v<Config, websocketpp::config::asio_tls>) {
      TlsContextPtr ctx = tls_;
      server_.set_tls_init_handler([ctx](WsHdl) { return ctx; });
    }
  }

  void install(const ExpectedToken& expected, const char* logName, std::atomic<uint64_t>& refused,
               Handlers handlers) override {
    handlers_ = std::move(handlers);
    server_.set_validate_handler([this, expected, logName, &refused](WsHdl hdl) {
      websocketpp::lib::error_code ec;
      ConnectionPtr con = server_.get_con_from_hdl(hdl, ec);
      if (ec || !con) return false;
      const HandshakeVerdict v =
          checkHandshake(con->get_request_header("Authorization"), con->get_request_header("Origin"), expected);
      if (v == HandshakeVerdict::Accept) return true;
      refused.fetch_add(1);
      con->set_status(v == HandshakeVerdict::OriginRefused ? websocketpp::http::status_code::forbidden
                                                           : websocketpp::http::status_code::unauthorized);
      TracePrintUtf8("[%s] handshake refused: %s\n", logName, handshakeVerdictText(v));
      return false;
    });
    server_.set_open_handler([this](WsHdl hdl) {
      if (handlers_.onOpen) handlers_.onOpen(hdl);
    });
    server_.set_close_handler([this](WsHdl hdl) {
      if (handlers_.onClose) handlers_.onClose(hdl);
    });
    server_.set_ping_handler([this](WsHdl hdl, std::string) {
      if (handlers_.onPing) handlers_.onPing(hdl);
      return true;
    });
    server_.set_message_handler([this](WsHdl hdl, MessagePtr msg) {
      if (handlers_.onMessage) handlers_.onMessage(hdl, msg->get_payload());
    });
  }

  int listen(const std::string& address, int basePort, int tries, const char* logName) override {
    websocketpp::lib::asio::error_code parseError;
    const auto ip = websocketpp::lib::asio::ip::make_address(address, parseError);
    if (parseError) {
      TracePrintUtf8("[%s::start] listen address \"%s\" is not an IP address\n", logName, address.c_str());
      return -1;
    }
    websocketpp::lib::error_code ec;
    int port = basePort;
    for (;;) {
      ec.clear();
      server_.listen(websocketpp::lib::asio::ip::tcp::endpoint(ip, static_cast<unsigned short>(port)), ec);
      if (!ec) break;
      TracePrintUtf8("[%s::start] bind %s:%d failed (%s) — trying next\n", logName, address.c_str(), port,
                     ec.message().c_str());
      if (port - basePort >= tries - 1 || port >= 65535) {
        TracePrintUtf8("[%s::start] all %d port attempts failed\n", logName, tries);
        return -1;
      }
      ++port;
    }
    server_.start_accept(ec);
    if (ec) {
      TracePrintUtf8("[%s::start] start_accept failed: %s\n", logName, ec.message().c_str());
      websocketpp::lib::error_code ignored;
      server_.stop_listening(ignored);
      return -1;
    }
    return port;
  }

  void runLoop(const char* logName) override {
    for (;;) {
      try {
        server_.run();
        return;
      } catch (const std::exception& e) {
        TracePrintUtf8("[%s] io thread exception: %s — restarting io loop\n", logName, e.what());
      } catch (...) {
        TracePrintUtf8("[%s] io thread unknown exception — restarting io loop\n", logName);
      }
      if (server_.stopped()) return;
      server_.get_io_service().restart();
    }
  }

  void stopListening(const std::thread& ioThread, const char* logName) override {
    auto stopNow = [this, logName] {
      websocketpp::lib::error_code ec;
      server_.stop_listening(ec);
      if (ec) TracePrintUtf8("[%s::stop] stop_listening: %s\n", logName, ec.message().c_str());
    };
    if (!ioThread.joinable() || ioThread.get_id() == std::this_thread::get_id() || server_.stopped()) {
      stopNow();
      return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> closed = done->get_future();
    websocketpp::lib::asio::post(server_.get_io_service(), [stopNow, done] {
      stopNow();
      done->set_value();
    });
    // The loop runs until it is stopped; should it have ended meanwhile, nothing else touches the
    // acceptor any more and it is closed here.
    while (closed.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      if (server_.stopped()) {
        stopNow();
        return;
      }
    }
  }

  void stop() override { server_.stop(); }

  void post(std::function<void()> task) override {
    websocketpp::lib::asio::post(server_.get_io_service(), std::move(task));
  }

  websocketpp::lib::error_code send(WsHdl hdl, const void* data, std::size_t length) override {
    websocketpp::lib::error_code ec;
    ConnectionPtr con = server_.get_con_from_hdl(hdl, ec);
    if (ec || !con) return ec ? ec : websocketpp::error::make_error_code(websocketpp::error::bad_connection);
    return con->send(data, length, websocketpp::frame::opcode::binary);
  }

  void close(WsHdl hdl, uint16_t code, const std::string& reason) override {
    websocketpp::lib::error_code ec;
    ConnectionPtr con = server_.get_con_from_hdl(hdl, ec);
    if (!ec && con) con->close(code, reason, ec);
  }

  void terminate(WsHdl hdl) override {
    websocketpp::lib::error_code ec;
    ConnectionPtr con = server_.get_con_from_hdl(hdl, ec);
    if (!ec && con) con->terminate(ec);
  }

  bool bufferedAmount(WsHdl hdl, std::size_t* bytes) override {
    websocketpp::lib::error_code ec;
    ConnectionPtr con = server_.get_con_from_hdl(hdl, ec);
    if (ec || !con) return false;
    *bytes = con->get_buffered_amount();
    return true;
  }

 private:
  TlsContextPtr tls_;
  Server server_;
  Handlers handlers_;
};

}  // namespace

std::unique_ptr<ServerEndpoint> makePlainServerEndpoint() {
  return std::make_unique<EndpointOf<websocketpp::config::asio>>();
}

std::unique_ptr<ServerEndpoint> makeTlsServerEndpoint(const TlsServerSettings& settings, std::string* error) {
  TlsContextPtr ctx = makeServerTlsContext(settings, error);
  if (!ctx) return nullptr;
  return std::make_unique<EndpointOf<websocketpp::config::asio_tls>>(std::move(ctx));
}
