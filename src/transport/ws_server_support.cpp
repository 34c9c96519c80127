/*
 * Runs the server side of a WebSocket listener on websocketpp, as one template that serves both
 * plain and TLS connections and is handed out by the two factories at the end. The callbacks go in
 * first, then the port is bound and the first accept started, and only then does the loop run,
 * since that pending accept is what gives it work. From there each accepted connection starts the
 * next accept until the cap is reached, and a connection's end starts it again. The accept state
 * has no lock because it belongs to the I/O thread; only the connection count is atomic.
 */
#include "transport/ws_server_support.h"

#include <websocketpp/config/asio.hpp>
#include <websocketpp/server.hpp>

#include <chrono>
#include <exception>
#include <future>
#include <type_traits>
#include <utility>

#include "core/trace_print_utf8.h"
#include "platform/os/descriptor_limit.h"
#include "transport/accept_pace.h"
#include "transport/transport_timings.h"
#include "transport/tls_context.h"
#include "transport/ws_no_delay.h"

namespace {

// The callbacks given to websocketpp, asio and the timers capture this object, so it must outlive
// the running loop.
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
    // Setting channels adds to those already on, so everything is cleared first to leave just the
    // two error levels.
    server_.clear_error_channels(websocketpp::log::elevel::all);
    server_.set_error_channels(websocketpp::log::elevel::rerror | websocketpp::log::elevel::fatal);
    sendFramesWithoutDelay(server_);
    // The plain config has no TLS init handler to set, so this branch must be dropped at compile
    // time. All connections share the one context.
    if constexpr (std::is_same_v<Config, websocketpp::config::asio_tls>) {
      TlsContextPtr ctx = tls_;
      server_.set_tls_init_handler([ctx](WsHdl) { return ctx; });
    }
  }

  // The expected token is copied into the handler, but the counter is held by reference and the
  // log name by pointer, so both must outlive the endpoint. Call it before the loop runs:
  // handlers_ is replaced without a lock.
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
      // Returning false makes websocketpp answer with the status set here: 403 for a refused
      // origin, 401 for every other refusal.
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
      // True lets websocketpp send the pong itself.
      return true;
    });
    server_.set_message_handler([this](WsHdl hdl, MessagePtr msg) {
      if (handlers_.onMessage) handlers_.onMessage(hdl, msg->get_payload());
    });
  }

  // Returns the port actually bound, or -1. Any bind error moves on to the next port: with base
  // 9000 and 3 tries it attempts 9000, 9001 and 9002, then gives up because 9002 - 9000 reaches 3
  // - 1. At least one attempt is made whatever the value of tries.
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
      // Stopping at 65535 keeps the cast to unsigned short from wrapping 65536 round to port 0.
      if (port - basePort >= tries - 1 || port >= 65535) {
        TracePrintUtf8("[%s::start] all %d port attempts failed\n", logName, tries);
        return -1;
      }
      ++port;
    }
    logName_ = logName;
    const long long limit = platform::os::openDescriptorLimit();
    cap_ = connectionCapFor(limit);
    const int configured = transportTimings().maxConnectionsPerListener;
    // The setting can only lower the cap: with a computed 500, a setting of 200 gives 200, while
    // 800, zero or a negative value leaves 500.
    if (configured > 0 && configured < cap_) cap_ = configured;
    TracePrintUtf8("[%s::start] at most %d connections at once (descriptor limit %lld)\n", logName, cap_, limit);
    if (!acceptNext(&ec)) {
      TracePrintUtf8("[%s::start] start_accept failed: %s\n", logName, ec.message().c_str());
      websocketpp::lib::error_code ignored;
      server_.stop_listening(ignored);
      return -1;
    }
    return port;
  }

  std::size_t connectionCount() const override { return static_cast<std::size_t>(connections_.load()); }

  // Blocks until the loop is stopped or runs out of work. An exception escaping a handler ends
  // only that run, and the loop is entered again.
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
      // This test must precede restart(), which clears the stopped flag and would undo a stop()
      // made meanwhile.
      if (server_.stopped()) return;
      server_.get_io_service().restart();
    }
  }

  // The acceptor is used on the I/O thread, so it is closed there while the caller waits. It is
  // closed directly when no loop can run the task, or when the caller is the I/O thread, which
  // would otherwise wait for itself.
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
    // Shared with the posted task, so the promise still exists if the task runs after this call
    // has returned early.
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

  // A handle whose connection is gone yields an error code, not an exception.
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

  // Drops the connection without the closing handshake that close() performs.
  void terminate(WsHdl hdl) override {
    websocketpp::lib::error_code ec;
    ConnectionPtr con = server_.get_con_from_hdl(hdl, ec);
    if (!ec && con) con->terminate(ec);
  }

  // On false, *bytes is left untouched.
  bool bufferedAmount(WsHdl hdl, std::size_t* bytes) override {
    websocketpp::lib::error_code ec;
    ConnectionPtr con = server_.get_con_from_hdl(hdl, ec);
    if (ec || !con) return false;
    *bytes = con->get_buffered_amount();
    return true;
  }

 private:
  // The accept loop, on the I/O thread once it runs: one accept at a time while fewer than the cap
  // of connections are held; a connection's end resumes a loop the cap stopped, and a failed accept
  // pauses it (AcceptPace). False with the error when the accept could not be started.
  bool acceptNext(websocketpp::lib::error_code* startError = nullptr) {
    // True here means only that no start failed, not that an accept was begun.
    if (!server_.is_listening() || accepting_) return true;
    if (connections_.load() >= cap_) {
      atCap_ = true;  // the next connection's end starts the loop again
      return true;
    }
    atCap_ = false;
    ConnectionPtr con = server_.get_connection();
    if (!con) {
      pauseAccepts(websocketpp::error::make_error_code(websocketpp::error::con_creation_failed));
      return true;
    }
    // The slot is taken before a client arrives, so an idle listener counts 1. With a cap of 3 and
    // two clients, the waiting accept is the third; once it is filled, the loop stops.
    connections_.fetch_add(1);
    // Runs at the end of refused handshakes too, which the close handler never sees, so their
    // slots come back as well.
    con->set_termination_handler([this](ConnectionPtr) {
      connections_.fetch_sub(1);
      if (atCap_) acceptNext();
    });
    websocketpp::lib::error_code ec;
    accepting_ = true;
    server_.async_accept(con, [this, con](const websocketpp::lib::error_code& e) { onAccepted(con, e); }, ec);
    if (ec) {
      accepting_ = false;
      connections_.fetch_sub(1);
      // The slot was just returned by hand; with the handler still set, terminate would return it
      // a second time.
      con->set_termination_handler(nullptr);
      con->terminate(ec);
      if (startError != nullptr) *startError = ec;
      return false;
    }
    return true;
  }

  void onAccepted(const ConnectionPtr& con, const websocketpp::lib::error_code& ec) {
    // Must be cleared before acceptNext(), which returns at once while it is set.
    accepting_ = false;
    if (ec) {
      // Ending the connection runs its termination handler, which gives back the slot.
      con->terminate(ec);
      if (ec == websocketpp::error::operation_canceled || !server_.is_listening()) return;
      pauseAccepts(ec);
      return;
    }
    pace_.succeeded();
    con->start();
    acceptNext();
  }

  // A lasting failure, such as running out of descriptors, would make each retry fail at once and
  // spin the loop; the pause prevents that.
  void pauseAccepts(const websocketpp::lib::error_code& ec) {
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count();
    const AcceptPace::Step step = pace_.failed(now);
    if (step.log)
      TracePrintUtf8("[%s] accept failed: %s (%llu times since the last line), next accept in %lldms\n", logName_,
                     ec.message().c_str(), static_cast<unsigned long long>(step.failures),
                     static_cast<long long>(step.pauseMs));
    // The wait handler holds the timer too, since destroying it on return would cancel the pause.
    auto timer = std::make_shared<websocketpp::lib::asio::steady_timer>(server_.get_io_service());
    timer->expires_after(std::chrono::milliseconds(step.pauseMs));
    accepting_ = true;  // the timer holds the loop's turn
    timer->async_wait([this, timer](const websocketpp::lib::asio::error_code&) {
      accepting_ = false;
      acceptNext();
    });
  }

  TlsContextPtr tls_;
  Server server_;
  Handlers handlers_;
  const char* logName_ = "";
  // Holds until listen() works out the real cap.
  int cap_ = kMaxConnectionsPerListener;
  std::atomic<int> connections_{0};  // accepted (or being accepted) and not yet ended
  bool accepting_ = false;           // an accept or a pause is outstanding (I/O thread)
  bool atCap_ = false;               // the loop stopped at the cap (I/O thread)
  AcceptPace pace_;                  // I/O thread
};

}  // namespace

std::unique_ptr<ServerEndpoint> makePlainServerEndpoint() {
  return std::make_unique<EndpointOf<websocketpp::config::asio>>();
}

// The context is built before the endpoint, so settings that fail give null here, before any port
// is bound.
std::unique_ptr<ServerEndpoint> makeTlsServerEndpoint(const TlsServerSettings& settings, std::string* error) {
  TlsContextPtr ctx = makeServerTlsContext(settings, error);
  if (!ctx) return nullptr;
  return std::make_unique<EndpointOf<websocketpp::config::asio_tls>>(std::move(ctx));
}
