#pragma once
// A local HTTPS server for the tests of the HTTP clients: Boost.Beast over Asio and OpenSSL, with a
// self-signed certificate (127.0.0.1 and localhost) made when the server starts. Each connection is
// served on a thread of its own; stop() (and the destructor) cut every open connection and joins them.
//
// A route answers a request with a Reply that can also misbehave the ways a real service does: answer
// late, send its body slowly, announce more bytes than it sends and cut the connection.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_http {

struct Request {
    std::string method;
    std::string target;                         // path and query as sent
    std::map<std::string, std::string> headers;  // names in lower case; repeats joined by "\x1f"
    int headerCount(const std::string& lowerName) const;
    std::string body;
};

struct Reply {
    int status = 200;
    std::string contentType = "application/octet-stream";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool sendContentLength = true;  // false: the body ends when the connection closes
    long long truncateAfter = -1;   // >= 0: announce the whole body, send only this many bytes, cut
    int delayMs = 0;                // wait before the status line (cut short by stop())
    std::size_t sliceBytes = 0;     // > 0: send the body in slices of this size ...
    int slicePauseMs = 0;           // ... with this pause between them
    static Reply text(int status, std::string body, std::string type = "application/json");
    static Reply redirect(std::string location, int status = 302);
};

using Handler = std::function<Reply(const Request&)>;

class HttpsTestServer {
public:
    // Starts listening on 127.0.0.1 at a free port; the certificate goes to `folder`/server-cert.pem.
    explicit HttpsTestServer(const std::string& folder);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // The handler of every request whose path (before "?") is `path`; unknown paths get 404.
    void route(const std::string& path, Handler handler);

    // "https://127.0.0.1:<port>".
    std::string base() const;
    // The PEM file of the server's certificate (trust it with setHttpCaFile).
    const std::string& caFile() const { return caFile_; }

    // Copies of the requests received so far, in arrival order.
    std::vector<Request> requests() const;
    std::size_t requestCount() const;

    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string caFile_;
};

}  // namespace test_http
