#pragma once
// Blocking HTTP(S) requests of the front end over libcurl. Every request builds its own easy handle,
// runs it through performCancellable (a private multi handle polled in 100 ms slices) and throws it
// away; there is no connection reuse and no shared state besides the stop probe and the TLS trust.
//
// Contract:
// - Any function may run on any thread, any number at a time. They block the calling thread: the
//   front end calls them from job threads, never from the UI thread.
// - A request gives up with code 42 (kHttpAborted) as soon as the stop probe (the front end's
//   shut-down or the calling job's cancel token) or the request's own cancel check answers true:
//   before any connection, between transfer steps (at most every ~110 ms) and on every data block.
// - TLS peer and host verification are always on. A request that carries a bearer token or a secret
//   (a password digest) is refused with code 1 (CURLE_UNSUPPORTED_PROTOCOL) unless its URL is https;
//   redirects are followed only to https addresses.
// - Bodies, tokens and header values are never written to a log; libcurl's verbose output stays off.
// - HTTP error statuses are not failures here: the body of an error reply comes back like any other
//   (callers read it); the status is available through HttpResult.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Json {
class Value;
}

// Result codes the program produces itself (the others are libcurl's, passed through).
inline constexpr int kHttpInitFailed = 2;     // no easy or multi handle
inline constexpr int kHttpRefusedScheme = 1;  // a token or secret asked for over a non-https URL
inline constexpr int kHttpAborted = 42;       // stopping or cancelled
inline constexpr int kHttpNoHost = 3;        // no service address is configured: nothing was sent
inline constexpr int kHttpLoopFailed = 56;    // the multi interface failed

// The process-wide stop probe: true when the calling thread's work should stop (the front end is
// shutting down or the thread's job was cancelled). The front-end task registry installs it; without
// one nothing is ever stopped by it. Returns the previous probe.
using HttpStopProbe = bool (*)();
HttpStopProbe setHttpStopProbe(HttpStopProbe probe) noexcept;
// The installed probe's answer (false without one).
bool httpStopRequested() noexcept;

// A PEM file of certificate authorities trusted in place of the default bundle file (the system's
// certificate folder still counts); empty: the default. Verification itself is never switched off.
void setHttpCaFile(std::string pemPath);
std::string httpCaFile();

// The response body of post, get and GetBigJson: a heap block that always holds a terminating zero
// byte after the last received byte, so a text reply reads as a C string.
class HttpBuffer {
public:
    HttpBuffer();
    ~HttpBuffer();
    HttpBuffer(HttpBuffer&& other) noexcept;
    HttpBuffer& operator=(HttpBuffer&& other) noexcept;
    HttpBuffer(const HttpBuffer&) = delete;
    HttpBuffer& operator=(const HttpBuffer&) = delete;

    const char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::string_view view() const noexcept { return {data_, size_}; }
    // Back to an empty one-byte block.
    void release() noexcept;
    // Appends bytes; false when the block cannot grow (the content is kept).
    bool append(const char* bytes, std::size_t count) noexcept;

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

// What a request ended with.
struct HttpResult {
    int code = 0;         // 0 or a libcurl / program code above
    long status = 0;      // the HTTP status of the last response (0 when none arrived)
    bool ok() const noexcept { return code == 0; }
    // ok() and a 2xx status.
    bool succeeded() const noexcept { return code == 0 && status >= 200 && status < 300; }
};

// Per-request extras, for callers outside the job registry (the client proxy's snapshot fallback).
struct HttpRequestOptions {
    // Polled like the stop probe; empty: only the probe counts.
    std::function<bool()> cancelled;
    long connectTimeoutMs = 15'000;
    long totalTimeoutMs = 60'000;
    // The request carries a secret in its body (a password digest): it goes over https only.
    bool carriesSecret = false;
};

class HttpClient {
public:
    HttpClient() = default;
    explicit HttpClient(std::string bearerToken) : token(std::move(bearerToken)) {}

    // "Authorization: Bearer <token>" on every request when not empty.
    std::string token;

    // POST of `body` as text/plain. On a non-zero code the buffer is released.
    HttpResult post(const std::string& url, std::string_view body, HttpBuffer& buffer,
                    const HttpRequestOptions& options = {}) const;
    // GET. On a non-zero code "curl_easy_perform() failed: <text>" goes to standard error and the buffer
    // keeps whatever arrived.
    HttpResult get(const std::string& url, HttpBuffer& buffer, const HttpRequestOptions& options = {}) const;
};

// GET of a JSON document (15 s connect, 30 s total), parsed into `value` on success; a body that is
// not JSON leaves the value null. On failure the value is left untouched.
int GetBigJson(const std::string& url, Json::Value& value, const std::string& bearerToken = {});
// Like GetBigJson, with the HTTP status: a status other than 2xx counts as a failure (value untouched).
HttpResult getJson(const std::string& url, Json::Value& value, const std::string& bearerToken = {},
                   const HttpRequestOptions& options = {});

// Form POST (application/x-www-form-urlencoded), no authorisation header, 10 s connect and total
// time-outs. The reply text is returned even for an error status; the result tells failure apart.
struct FormReply {
    HttpResult result;
    std::string text;
};
FormReply postForm(const std::string& url, std::string_view body, const HttpRequestOptions& options = {});

// Sets what every request shares on a libcurl easy handle (a CURL*): the URL, no signals, no verbose
// output, TLS peer and host verification against the trusted authorities, the schemes (https only, or
// http and https), redirects only to https, and the connect and total time-outs (0: no total limit).
void setCommonRequestOptions(void* easyHandle, const std::string& url, bool httpsOnly, long connectTimeoutMs,
                             long totalTimeoutMs);

// Runs one prepared easy handle (a CURL*) to the end through a private multi handle, polling the stop
// probe and `cancelled`. Returns a libcurl code or one of the program's codes above.
int performCancellable(void* easyHandle, const std::function<bool()>& cancelled = {});

// Every byte other than A-Z, a-z, 0-9 and "-._~" as %XX (upper-case hexadecimal), byte by byte.
std::string urlEncode(std::string_view text);

// True when the URL's scheme is https (in any case).
bool isHttpsUrl(std::string_view url) noexcept;
// The URL without its query and fragment, for log lines.
std::string urlForLog(std::string_view url);
