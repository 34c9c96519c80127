#include "app/http_client.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <curl/curl.h>
#include <json/json.h>

#include "core/trace_print_utf8.h"
#include "core/trace_print.h"

namespace {

std::atomic<HttpStopProbe> g_stopProbe{nullptr};

std::mutex g_caMutex;
std::string g_caFile;  // guarded by g_caMutex

void ensureCurlGlobal() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool stopNow(const std::function<bool()>& cancelled) {
    return httpStopRequested() || (cancelled && cancelled());
}

// What the write callbacks need: the target and the request's own cancel check.
struct BufferSink {
    HttpBuffer* buffer;
    const std::function<bool()>* cancelled;
};
struct StringSink {
    std::string* text;
    const std::function<bool()>* cancelled;
};

std::size_t appendToBuffer(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BufferSink*>(user);
    if (stopNow(*sink->cancelled)) return 0;
    const std::size_t bytes = size * count;
    if (!sink->buffer->append(data, bytes)) {
        TracePrint("not enough memory (realloc returned NULL)\n");
        return 0;
    }
    return bytes;
}

std::size_t appendToString(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<StringSink*>(user);
    if (sink == nullptr || sink->text == nullptr || data == nullptr) return static_cast<std::size_t>(-1);
    if (stopNow(*sink->cancelled)) return 0;
    sink->text->append(data, size * count);
    return size * count;
}

// The header lines of a request: the bearer line when there is a token, plus `extra`.
curl_slist* bearerHeaders(const std::string& token, std::initializer_list<const char*> extra = {}) {
    curl_slist* list = nullptr;
    if (!token.empty()) list = curl_slist_append(list, ("Authorization: Bearer " + token).c_str());
    for (const char* line : extra) list = curl_slist_append(list, line);
    return list;
}

// A token or a secret only travels over https; anything else is refused before a connection.
bool refuseInsecure(const std::string& url, bool secret) {
    if (!secret || isHttpsUrl(url)) return false;
    TracePrintUtf8("[HTTP] 拒绝: 携带令牌或密码的请求只走 https, url=%s\n", urlForLog(url).c_str());
    return true;
}

HttpResult finish(CURL* h, int code) {
    HttpResult r;
    r.code = code;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
    return r;
}

void reportFailure(int code) {
    // The caller reports the failure to the user; the terminal gets no line of it.
    TracePrint("[http] curl_easy_perform() failed: %s\n", curl_easy_strerror(static_cast<CURLcode>(code)));
}

}  // namespace

HttpStopProbe setHttpStopProbe(HttpStopProbe probe) noexcept { return g_stopProbe.exchange(probe); }

bool httpStopRequested() noexcept {
    HttpStopProbe probe = g_stopProbe.load();
    return probe != nullptr && probe();
}

void setHttpCaFile(std::string pemPath) {
    std::lock_guard<std::mutex> lock(g_caMutex);
    g_caFile = std::move(pemPath);
}

std::string httpCaFile() {
    std::lock_guard<std::mutex> lock(g_caMutex);
    return g_caFile;
}

// --- HttpBuffer ---

HttpBuffer::HttpBuffer() { release(); }

HttpBuffer::~HttpBuffer() { std::free(data_); }

HttpBuffer::HttpBuffer(HttpBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.release();
}

HttpBuffer& HttpBuffer::operator=(HttpBuffer&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
        other.release();
    }
    return *this;
}

void HttpBuffer::release() noexcept {
    std::free(data_);
    data_ = static_cast<char*>(std::malloc(1));
    if (data_ != nullptr) data_[0] = '\0';
    size_ = 0;
}

bool HttpBuffer::append(const char* bytes, std::size_t count) noexcept {
    char* grown = static_cast<char*>(std::realloc(data_, size_ + count + 1));
    if (grown == nullptr) return false;
    data_ = grown;
    if (count > 0) std::memcpy(data_ + size_, bytes, count);
    size_ += count;
    data_[size_] = '\0';
    return true;
}

void setCommonRequestOptions(void* easyHandle, const std::string& url, bool httpsOnly, long connectTimeoutMs,
                             long totalTimeoutMs) {
    CURL* h = static_cast<CURL*>(easyHandle);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, httpsOnly ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string ca = httpCaFile();
    if (!ca.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
}

// --- the transfer loop ---

int performCancellable(void* easyHandle, const std::function<bool()>& cancelled) {
    if (stopNow(cancelled)) return kHttpAborted;
    CURL* easy = static_cast<CURL*>(easyHandle);
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) return kHttpInitFailed;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return kHttpInitFailed;
    }
    int result = kHttpInitFailed;
    for (;;) {
        if (stopNow(cancelled)) {
            result = kHttpAborted;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = kHttpLoopFailed;
            break;
        }
        if (running == 0) {
            result = kHttpInitFailed;
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) result = msg->data.result;
            }
            break;
        }
        int ready = 0;
        if (curl_multi_wait(multi, nullptr, 0, 100, &ready) != CURLM_OK) {
            result = kHttpLoopFailed;
            break;
        }
        if (ready == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A write callback that refused data because of a stop ends as a write error: report the stop.
    if (result != 0 && stopNow(cancelled)) result = kHttpAborted;
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    return result;
}

// --- requests ---

namespace {

HttpResult transfer(const std::string& token, const std::string& url, const std::string_view* body,
                    HttpBuffer& buffer, const HttpRequestOptions& options) {
    const bool secret = !token.empty() || options.carriesSecret;
    if (refuseInsecure(url, secret)) return {kHttpRefusedScheme, 0};
    ensureCurlGlobal();
    CURL* h = curl_easy_init();
    if (h == nullptr) return {kHttpInitFailed, 0};
    setCommonRequestOptions(h, url, secret, options.connectTimeoutMs, options.totalTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip,deflate");
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 102400L);
    curl_slist* headers = body != nullptr ? bearerHeaders(token, {"Content-Type: text/plain", "Expect:"})
                                          : bearerHeaders(token);
    if (headers != nullptr) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    if (body != nullptr) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    BufferSink sink{&buffer, &options.cancelled};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendToBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    HttpResult r = finish(h, performCancellable(h, options.cancelled));
    curl_easy_cleanup(h);
    curl_slist_free_all(headers);
    return r;
}

}  // namespace

HttpResult HttpClient::post(const std::string& url, std::string_view body, HttpBuffer& buffer,
                            const HttpRequestOptions& options) const {
    HttpResult r = transfer(token, url, &body, buffer, options);
    if (!r.ok()) buffer.release();
    return r;
}

HttpResult HttpClient::get(const std::string& url, HttpBuffer& buffer, const HttpRequestOptions& options) const {
    HttpResult r = transfer(token, url, nullptr, buffer, options);
    if (!r.ok()) reportFailure(r.code);
    return r;
}

HttpResult getJson(const std::string& url, Json::Value& value, const std::string& bearerToken,
                   const HttpRequestOptions& options) {
    if (refuseInsecure(url, !bearerToken.empty() || options.carriesSecret)) return {kHttpRefusedScheme, 0};
    ensureCurlGlobal();
    CURL* h = curl_easy_init();
    if (h == nullptr) return {kHttpInitFailed, 0};
    setCommonRequestOptions(h, url, !bearerToken.empty() || options.carriesSecret, options.connectTimeoutMs,
                  options.totalTimeoutMs);
    curl_slist* headers = bearerHeaders(bearerToken);
    if (headers != nullptr) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    HttpBuffer buffer;
    BufferSink sink{&buffer, &options.cancelled};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendToBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    HttpResult r = finish(h, performCancellable(h, options.cancelled));
    curl_easy_cleanup(h);
    curl_slist_free_all(headers);
    if (!r.ok()) {
        reportFailure(r.code);
        return r;
    }
    if (r.status < 200 || r.status >= 300) return r;
    value = Json::Value();
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(buffer.data(), buffer.data() + buffer.size(), &value, &errors)) value = Json::Value();
    TracePrint("[http] %lu bytes retrieved\n", static_cast<unsigned long>(buffer.size()));
    return r;
}

int GetBigJson(const std::string& url, Json::Value& value, const std::string& bearerToken) {
    HttpRequestOptions options;
    options.totalTimeoutMs = 30'000;
    const HttpResult r = getJson(url, value, bearerToken, options);
    // An error status is a failed fetch for every caller of a JSON document.
    if (r.ok() && (r.status < 200 || r.status >= 300)) return CURLE_HTTP_RETURNED_ERROR;
    return r.code;
}

FormReply postForm(const std::string& url, std::string_view body, const HttpRequestOptions& options) {
    FormReply reply;
    if (refuseInsecure(url, options.carriesSecret)) {
        reply.result = {kHttpRefusedScheme, 0};
        return reply;
    }
    ensureCurlGlobal();
    CURL* h = curl_easy_init();
    if (h == nullptr) {
        reply.result = {kHttpInitFailed, 0};
        return reply;
    }
    setCommonRequestOptions(h, url, options.carriesSecret, 10'000, 10'000);
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    StringSink sink{&reply.text, &options.cancelled};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendToString);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    reply.result = finish(h, performCancellable(h, options.cancelled));
    curl_easy_cleanup(h);
    curl_slist_free_all(headers);
    return reply;
}

// --- URL helpers ---

std::string urlEncode(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

bool isHttpsUrl(std::string_view url) noexcept {
    static constexpr std::string_view scheme = "https://";
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

std::string urlForLog(std::string_view url) {
    const std::size_t cut = url.find_first_of("?#");
    return std::string(url.substr(0, cut));
}
