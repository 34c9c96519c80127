#pragma once
// A bare WebSocket peer for the tests, with full control over the handshake headers and the bytes it
// sends: what a foreign local client, a browser page or a stalled reader would do to the servers. Its
// implementation includes websocketpp and is compiled as C++17; this header names no library type.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace transport_test {

class RawWsPeer {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;
  RawWsPeer();
  // A peer over TLS (wss) that trusts the certificates of caFile.
  explicit RawWsPeer(const std::string& caFile);
  ~RawWsPeer();
  // Opens ws://127.0.0.1:port<path> (wss:// over TLS) with the headers; waits up to 30 s for the server's answer; true
  // when the channel opened.
  bool open(int port, const std::string& path, const Headers& headers);
  // HTTP status of a refused handshake (0 when none was received).
  int refusedStatus() const;
  bool send(const std::string& bytes);
  // Waits until at least n messages arrived (up to 30 s); the messages so far.
  std::vector<std::string> waitMessages(std::size_t n, int timeoutMs = 30000);
  std::size_t messageCount() const;
  // Waits until the server closed the channel; its close code and reason.
  bool waitClosed(int timeoutMs, int* code, std::string* reason);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A TCP client that completes the WebSocket handshake with the token and then never reads.
class StalledReader {
 public:
  StalledReader();
  ~StalledReader();
  bool open(int port, const std::string& path, const std::string& token);
  // Sends one binary frame (masked, as a client must).
  bool sendFrame(const std::string& bytes);
  // True once the server has ended the connection (a read returns end of file or an error).
  bool closedByServer(int timeoutMs);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Connects to a port and closes again at once, over and over on a thread of its own until destroyed:
// a peer that drops before it sends a handshake, as a port scanner does.
class DroppingPeer {
 public:
  explicit DroppingPeer(int port);
  ~DroppingPeer();
  std::size_t connects() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// TCP connections to a port that never send a byte (idle, unauthenticated), held until destroyed.
class IdlePeers {
 public:
  IdlePeers(int port, int count);
  ~IdlePeers();
  int connected() const;  // how many connects succeeded

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A WebSocket server that accepts every handshake and never answers a ping: a peer that has died
// without closing its connection.
class PonglessServer {
 public:
  PonglessServer();
  ~PonglessServer();
  int start(int basePort);  // the bound port, or -1
  std::size_t opens() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace transport_test
