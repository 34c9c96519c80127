#include "raw_ws_peer.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "transport/tls_context.h"

namespace transport_test {

// What the peer saw, the same over plain WebSocket and over TLS.
struct RawWsPeer::Impl {
  // Virtual because the owner destroys a PeerOf through a pointer to this base.
  virtual ~Impl() = default;
  virtual bool open(int port, const std::string& path, const Headers& headers) = 0;
  virtual bool send(const std::string& bytes) = 0;

  // Guards the fields below: the handlers write them on the I/O thread and the test's thread reads
  // them. Nothing resets them, so one object serves one open; a second would find opened already
  // true.
  mutable std::mutex mutex;
  std::condition_variable changed;
  bool opened = false, failed = false, closed = false;
  int status = 0, closeCode = 0;
  std::string closeReason;
  std::vector<std::string> messages;
};

namespace {

template <class Config>
struct PeerOf final : RawWsPeer::Impl {
  using WsClient = websocketpp::client<Config>;
  using ConnectionPtr = typename WsClient::connection_ptr;
  using Headers = RawWsPeer::Headers;
  // Chosen at compile time, since only the TLS configuration has a TLS init handler to set.
  static constexpr bool kTls = std::is_same_v<Config, websocketpp::config::asio_tls_client>;

  WsClient client;
  std::thread io;
  ConnectionPtr con;  // guarded by mutex
  TlsContextPtr tls;

  explicit PeerOf(const std::string& caFile = {}) {
    client.init_asio();
    client.clear_access_channels(websocketpp::log::alevel::all);
    client.clear_error_channels(websocketpp::log::elevel::all);
    if constexpr (kTls) {
      TlsClientSettings settings;
      settings.caFile = caFile;
      std::string error;
      tls = makeClientTlsContext(settings, "127.0.0.1", std::make_shared<TlsVerifyFailure>(), &error);
      client.set_tls_init_handler([this](websocketpp::connection_hdl) { return tls; });
    }
    // Perpetual mode keeps run() from returning while there is no connection yet, so it must be
    // set before the thread starts.
    client.start_perpetual();
    io = std::thread([this] { client.run(); });
  }
  // Stops the loop and joins before any member dies, because the handlers capture this and lock
  // its mutex. Without leaving perpetual mode and stopping, run() could keep the join waiting.
  ~PeerOf() override {
    client.stop_perpetual();
    client.stop();
    io.join();
  }

  bool open(int port, const std::string& path, const Headers& headers) override {
    websocketpp::lib::error_code ec;
    ConnectionPtr c = client.get_connection(std::string(kTls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port) + path, ec);
    if (ec) return false;
    // Headers and handlers must be in place before connect, which sends the upgrade request and
    // may lead to a handler call at once.
    for (const auto& [name, value] : headers) c->append_header(name, value);
    c->set_open_handler([this](websocketpp::connection_hdl) {
      std::lock_guard<std::mutex> lock(mutex);
      opened = true;
      changed.notify_all();
    });
    // The handlers find their connection through its handle: a connection that held itself in its own
    // handlers would never be freed.
    c->set_fail_handler([this](websocketpp::connection_hdl hdl) {
      websocketpp::lib::error_code e;
      ConnectionPtr failedCon = client.get_con_from_hdl(hdl, e);
      std::lock_guard<std::mutex> lock(mutex);
      failed = true;
      // The HTTP status the server answered with, say 401 for a refused token; 0 if the handle no
      // longer leads to a connection.
      status = failedCon ? static_cast<int>(failedCon->get_response_code()) : 0;
      changed.notify_all();
    });
    c->set_close_handler([this](websocketpp::connection_hdl hdl) {
      websocketpp::lib::error_code e;
      ConnectionPtr closedCon = client.get_con_from_hdl(hdl, e);
      std::lock_guard<std::mutex> lock(mutex);
      closed = true;
      if (closedCon) {
        closeCode = closedCon->get_remote_close_code();
        closeReason = closedCon->get_remote_close_reason();
      }
      changed.notify_all();
    });
    c->set_message_handler([this](websocketpp::connection_hdl, typename WsClient::message_ptr m) {
      std::lock_guard<std::mutex> lock(mutex);
      messages.push_back(m->get_payload());
      changed.notify_all();
    });
    {
      // Published before connect, so a send from another thread finds the connection; until then
      // send returns false.
      std::lock_guard<std::mutex> lock(mutex);
      con = c;
    }
    client.connect(c);
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is tested before sleeping, so a handshake that finished between connect and
    // this wait is not missed. A refusal ends the wait early; it and a timeout both return false.
    changed.wait_for(lock, std::chrono::seconds(30), [this] { return opened || failed; });
    return opened;
  }

  // Copies the pointer under the lock and sends outside it, so the handlers can take the mutex
  // meanwhile. True means the library accepted the message, not that the server received it.
  bool send(const std::string& bytes) override {
    ConnectionPtr c;
    {
      std::lock_guard<std::mutex> lock(mutex);
      c = con;
    }
    if (!c) return false;
    return !c->send(bytes.data(), bytes.size(), websocketpp::frame::opcode::binary);
  }
};

}  // namespace

RawWsPeer::RawWsPeer() : impl_(std::make_unique<PeerOf<websocketpp::config::asio_client>>()) {}
RawWsPeer::RawWsPeer(const std::string& caFile)
    : impl_(std::make_unique<PeerOf<websocketpp::config::asio_tls_client>>(caFile)) {}
// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
RawWsPeer::~RawWsPeer() = default;

bool RawWsPeer::open(int port, const std::string& path, const Headers& headers) {
  return impl_->open(port, path, headers);
}

int RawWsPeer::refusedStatus() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->status;
}

bool RawWsPeer::send(const std::string& bytes) { return impl_->send(bytes); }

// Returns a copy of everything received so far, whether or not the wait succeeded: with n = 2 it
// may hold three messages, or just one after a timeout. Callers must check the size.
std::vector<std::string> RawWsPeer::waitMessages(std::size_t n, int timeoutMs) {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  impl_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return impl_->messages.size() >= n; });
  return impl_->messages;
}

std::size_t RawWsPeer::messageCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->messages.size();
}

// On a timeout code and reason are left untouched; either may be null if the caller does not want
// it.
bool RawWsPeer::waitClosed(int timeoutMs, int* code, std::string* reason) {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  if (!impl_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return impl_->closed; })) return false;
  if (code) *code = impl_->closeCode;
  if (reason) *reason = impl_->closeReason;
  return true;
}

namespace asio = websocketpp::lib::asio;

// The io_context is never run, as all calls on the socket are synchronous. It is declared first so
// that it outlives the socket.
struct StalledReader::Impl {
  asio::io_context io;
  asio::ip::tcp::socket socket{io};
};

StalledReader::StalledReader() : impl_(std::make_unique<Impl>()) {}
StalledReader::~StalledReader() {
  boost::system::error_code ec;
  impl_->socket.close(ec);
}

bool StalledReader::open(int port, const std::string& path, const std::string& token) {
  boost::system::error_code ec;
  asio::ip::tcp::socket& s = impl_->socket;
  s.open(asio::ip::tcp::v4(), ec);
  // A small receive buffer, set before connecting so that it applies from the start, makes the
  // server's unread output back up soon.
  s.set_option(asio::socket_base::receive_buffer_size(4096), ec);
  s.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
  if (ec) return false;
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                              "Authorization: Bearer " +
                              token + "\r\n\r\n";
  asio::write(s, asio::buffer(request), ec);
  if (ec) return false;
  std::string head;
  char c;
  // Reads one byte at a time to stop exactly after the blank line, leaving any frames behind it
  // unread in the socket. The size check keeps size() - 4 from wrapping below zero, and 4096 bytes
  // bound the header.
  while (head.size() < 4096 && (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0)) {
    if (asio::read(s, asio::buffer(&c, 1), ec) != 1) return false;
    head.push_back(c);
  }
  return head.rfind("HTTP/1.1 101", 0) == 0;
}

bool StalledReader::sendFrame(const std::string& bytes) {
  std::string frame;
  // 0x82 marks a final frame with the binary opcode.
  frame.push_back(static_cast<char>(0x82));
  const uint8_t mask[4] = {1, 2, 3, 4};
  if (bytes.size() < 126) {
    // The high bit says the payload is masked. 5 bytes give 0x85; 300 bytes take the other branch
    // and give 0xFE, 0x01, 0x2C, the length in network byte order.
    frame.push_back(static_cast<char>(0x80 | bytes.size()));
  } else {
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>((bytes.size() >> 8) & 0xFF));
    frame.push_back(static_cast<char>(bytes.size() & 0xFF));
  }
  frame.append(reinterpret_cast<const char*>(mask), 4);
  // XOR with the repeating mask, so a first byte 0x41 goes out as 0x40. The server undoes it with
  // the four mask bytes sent just before.
  for (std::size_t i = 0; i < bytes.size(); ++i) frame.push_back(static_cast<char>(bytes[i] ^ mask[i % 4]));
  boost::system::error_code ec;
  asio::write(impl_->socket, asio::buffer(frame), ec);
  return !ec;
}

// Reads and discards what the server had queued, since the end of the stream shows only after that
// data. The socket stays non-blocking afterwards.
bool StalledReader::closedByServer(int timeoutMs) {
  boost::system::error_code ec;
  impl_->socket.non_blocking(true, ec);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[65536];
  while (std::chrono::steady_clock::now() < deadline) {
    impl_->socket.read_some(asio::buffer(buffer), ec);
    if (ec == asio::error::would_block) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (ec) return true;  // end of file or reset
  }
  return false;
}

struct DroppingPeer::Impl {
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> connects{0};
  std::thread thread;
};

DroppingPeer::DroppingPeer(int port) : impl_(std::make_unique<Impl>()) {
  // Runs without a pause between rounds, with a new socket each time; only connects that succeeded
  // are counted. impl_ is set before the thread starts, so the thread may use it.
  impl_->thread = std::thread([this, port] {
    asio::io_context io;
    const asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    while (!impl_->stop.load()) {
      asio::ip::tcp::socket s(io);
      boost::system::error_code ec;
      s.connect(at, ec);
      if (!ec) impl_->connects.fetch_add(1);
      s.close(ec);
    }
  });
}

// The flag is checked once a round, so the join waits for the connect in progress to end.
DroppingPeer::~DroppingPeer() {
  impl_->stop.store(true);
  impl_->thread.join();
}

std::size_t DroppingPeer::connects() const { return impl_->connects.load(); }

struct IdlePeers::Impl {
  asio::io_context io;
  // Declared after io so the sockets are destroyed before the context they belong to. Sockets
  // whose connect failed are kept too, so connected may be less than the size.
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> sockets;
  int connected = 0;
};

IdlePeers::IdlePeers(int port, int count) : impl_(std::make_unique<Impl>()) {
  const asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
  for (int i = 0; i < count; ++i) {
    auto s = std::make_unique<asio::ip::tcp::socket>(impl_->io);
    boost::system::error_code ec;
    s->connect(at, ec);  // completes in the system's queue whether or not the server has accepted
    if (!ec) ++impl_->connected;
    impl_->sockets.push_back(std::move(s));
  }
}

IdlePeers::~IdlePeers() = default;

int IdlePeers::connected() const { return impl_->connected; }

using PonglessWs = websocketpp::server<websocketpp::config::asio>;

struct PonglessServer::Impl {
  PonglessWs server;
  std::thread io;
  std::atomic<std::size_t> opens{0};
};

PonglessServer::PonglessServer() : impl_(std::make_unique<Impl>()) {
  PonglessWs& s = impl_->server;
  s.init_asio();
  s.set_reuse_addr(true);
  s.clear_access_channels(websocketpp::log::alevel::all);
  s.clear_error_channels(websocketpp::log::elevel::all);
  // Returning false tells websocketpp not to send its automatic pong.
  s.set_ping_handler([](websocketpp::connection_hdl, std::string) { return false; });
  s.set_open_handler([this](websocketpp::connection_hdl) { impl_->opens.fetch_add(1); });
}

// The loop ends first: the acceptor belongs to the I/O thread while it runs.
PonglessServer::~PonglessServer() {
  impl_->server.stop();
  // There is no thread to join if start was not called or found no port.
  if (impl_->io.joinable()) impl_->io.join();
  websocketpp::lib::error_code ec;
  impl_->server.stop_listening(ec);
}

int PonglessServer::start(int basePort) {
  const auto address = websocketpp::lib::asio::ip::make_address("127.0.0.1");
  // Tries eleven ports: a basePort of 9000 goes up to 9010. Only a failed listen moves on to the
  // next; a failed accept gives up with -1.
  for (int port = basePort; port <= basePort + 10; ++port) {
    websocketpp::lib::error_code ec;
    impl_->server.listen(websocketpp::lib::asio::ip::tcp::endpoint(address, static_cast<unsigned short>(port)), ec);
    if (ec) continue;
    impl_->server.start_accept(ec);
    if (ec) return -1;
    // Started only once the server is listening and accepting, so a client can connect as soon as
    // the port is returned.
    impl_->io = std::thread([this] { impl_->server.run(); });
    return port;
  }
  return -1;
}

std::size_t PonglessServer::opens() const { return impl_->opens.load(); }

}  // namespace transport_test
