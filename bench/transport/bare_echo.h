#pragma once
// The reference the loopback round trip is measured against: a bare websocketpp echo server on
// 127.0.0.1 and a client that sends one binary message and waits for its echo, with nothing of the
// program between them. Implemented in a C++17 unit; no library type in this header.

#include <memory>
#include <string>

class BareEchoServer {
 public:
  BareEchoServer();
  ~BareEchoServer();
  int start(int basePort);  // the bound port, or -1
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

class BareEchoClient {
 public:
  BareEchoClient();
  ~BareEchoClient();
  bool connect(int port);
  // Sends the bytes and waits for the echo; false on a failure or after 5 s.
  bool roundTrip(const std::string& bytes);
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
