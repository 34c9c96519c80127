/*
 * Runs an echo server and its client, each with an asio loop on a thread of its own. The client's
 * caller blocks on a condition variable while handlers on the client's thread update the flags and
 * the count under one mutex. The server has to be started before the client connects, and
 * roundTrip needs a connection that connect has opened.
 */
#include "bare_echo.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>
#include <websocketpp/server.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using EchoServer = websocketpp::server<websocketpp::config::asio>;
using EchoClient = websocketpp::client<websocketpp::config::asio_client>;

struct BareEchoServer::Impl {
  EchoServer server;
  std::thread io;
};

BareEchoServer::BareEchoServer() : impl_(std::make_unique<Impl>()) {
  EchoServer& s = impl_->server;
  s.init_asio();
  s.set_reuse_addr(true);
  s.clear_access_channels(websocketpp::log::alevel::all);
  s.clear_error_channels(websocketpp::log::elevel::all);
  s.set_message_handler([&s](websocketpp::connection_hdl hdl, EchoServer::message_ptr msg) {
    websocketpp::lib::error_code ec;
    // With ec passed in, a failed send does not throw out of the handler into the io loop; that
    // echo is just not sent.
    s.send(hdl, msg->get_payload(), websocketpp::frame::opcode::binary, ec);
  });
}

BareEchoServer::~BareEchoServer() {
  websocketpp::lib::error_code ec;
  impl_->server.stop_listening(ec);
  impl_->server.stop();
  // The thread exists only after a successful start, and joining without one would throw.
  if (impl_->io.joinable()) impl_->io.join();
}

int BareEchoServer::start(int basePort) {
  const auto address = websocketpp::lib::asio::ip::make_address("127.0.0.1");
  // Tries eleven ports, 29500 to 29510 for a base of 29500. The socket listens before the thread
  // starts, so a client may connect as soon as the port is returned.
  for (int port = basePort; port <= basePort + 10; ++port) {
    websocketpp::lib::error_code ec;
    impl_->server.listen(websocketpp::lib::asio::ip::tcp::endpoint(address, static_cast<unsigned short>(port)), ec);
    if (ec) continue;
    impl_->server.start_accept(ec);
    if (ec) return -1;
    impl_->io = std::thread([this] { impl_->server.run(); });
    return port;
  }
  return -1;
}

struct BareEchoClient::Impl {
  EchoClient client;
  std::thread io;
  EchoClient::connection_ptr con;
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  bool failed = false;
  unsigned long long received = 0;
};

BareEchoClient::BareEchoClient() : impl_(std::make_unique<Impl>()) {
  impl_->client.init_asio();
  impl_->client.clear_access_channels(websocketpp::log::alevel::all);
  impl_->client.clear_error_channels(websocketpp::log::elevel::all);
  // Without this, run() would return for lack of work before the first connection, and the thread
  // would end.
  impl_->client.start_perpetual();
  impl_->io = std::thread([this] { impl_->client.run(); });
}

BareEchoClient::~BareEchoClient() {
  impl_->client.stop_perpetual();
  if (impl_->con) {
    websocketpp::lib::error_code ec;
    impl_->con->close(websocketpp::close::status::normal, "", ec);
  }
  impl_->client.stop();
  // The handlers refer to Impl, so the thread has to end before impl_ is freed.
  impl_->io.join();
}

bool BareEchoClient::connect(int port) {
  Impl& s = *impl_;
  websocketpp::lib::error_code ec;
  s.con = s.client.get_connection("ws://127.0.0.1:" + std::to_string(port) + "/echo", ec);
  if (ec) return false;
  s.con->set_open_handler([&s](websocketpp::connection_hdl) {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.open = true;
    s.changed.notify_all();
  });
  s.con->set_fail_handler([&s](websocketpp::connection_hdl) {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.failed = true;
    s.changed.notify_all();
  });
  s.con->set_message_handler([&s](websocketpp::connection_hdl, EchoClient::message_ptr) {
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.received;
    s.changed.notify_all();
  });
  s.client.connect(s.con);
  std::unique_lock<std::mutex> lock(s.mutex);
  // The flags keep a result that came in before this wait began; after 5 s without one, open is
  // still false.
  s.changed.wait_for(lock, std::chrono::seconds(5), [&s] { return s.open || s.failed; });
  return s.open;
}

bool BareEchoClient::roundTrip(const std::string& bytes) {
  Impl& s = *impl_;
  unsigned long long before;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Read before sending, so an echo that beats the wait still counts: 7 here, 8 on arrival.
    before = s.received;
  }
  if (s.con->send(bytes.data(), bytes.size(), websocketpp::frame::opcode::binary)) return false;
  std::unique_lock<std::mutex> lock(s.mutex);
  return s.changed.wait_for(lock, std::chrono::seconds(5), [&] { return s.received > before; });
}
