#include "app/https_test_server.h"

#include <chrono>
#include <fstream>
#include <list>
#include <stdexcept>
#include <utility>  // Boost 1.74 Asio uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace test_http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// A self-signed certificate for 127.0.0.1 and localhost, and its key, both in PEM.
struct Credentials {
    std::string certificate;
    std::string key;
};

std::string bioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) throw std::runtime_error("test certificate: bad extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

Credentials makeCredentials() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) throw std::runtime_error("test certificate: no key");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert),
                     static_cast<long>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff));
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    X509_sign(cert, key, EVP_sha256());

    Credentials out;
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    out.certificate = bioText(bio);
    BIO_free(bio);
    bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    out.key = bioText(bio);
    BIO_free(bio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

const char* reasonOf(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

int Request::headerCount(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    if (it == headers.end()) return 0;
    int n = 1;
    for (char c : it->second) n += c == '\x1f';
    return n;
}

Reply Reply::text(int status, std::string body, std::string type) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(type);
    return r;
}

Reply Reply::redirect(std::string location, int status) {
    Reply r;
    r.status = status;
    r.contentType = "text/plain";
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

struct HttpsTestServer::Impl {
    asio::io_context io;
    asio::ssl::context tls{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    unsigned short port = 0;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;                          // guarded by mutex
    std::map<std::string, Handler> routes;          // guarded by mutex
    std::vector<Request> received;                  // guarded by mutex
    std::list<std::shared_ptr<tcp::socket>> open;   // sockets of live connections, guarded by mutex
    std::list<std::thread> connections;             // guarded by mutex
    std::thread acceptThread;

    // Waits up to ms milliseconds; false when the server stops meanwhile.
    bool pause(int ms) {
        std::unique_lock<std::mutex> lock(mutex);
        return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    void acceptLoop() {
        for (;;) {
            auto socket = std::make_shared<tcp::socket>(io);
            beast::error_code ec;
            acceptor.accept(*socket, ec);
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) return;
            if (ec) continue;
            open.push_back(socket);
            connections.emplace_back([this, socket] { serve(socket); });
        }
    }

    void serve(const std::shared_ptr<tcp::socket>& socket) {
        beast::error_code ec;
        asio::ssl::stream<tcp::socket&> stream(*socket, tls);
        stream.handshake(asio::ssl::stream_base::server, ec);
        if (ec) return;
        beast::flat_buffer buffer;
        http::request<http::string_body> req;
        http::read(stream, buffer, req, ec);
        if (ec) return;

        Request r;
        r.method = std::string(req.method_string());
        r.target = std::string(req.target());
        for (const auto& field : req) {
            std::string name(field.name_string());
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            auto [it, fresh] = r.headers.emplace(name, std::string(field.value()));
            if (!fresh) it->second += "\x1f" + std::string(field.value());
        }
        r.body = req.body();
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(r);
            const std::string path = r.target.substr(0, r.target.find('?'));
            auto it = routes.find(path);
            if (it != routes.end()) handler = it->second;
        }
        Reply reply = handler ? handler(r) : Reply::text(404, "{\"code\":404}");
        if (reply.delayMs > 0 && !pause(reply.delayMs)) return;

        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) + "\r\n";
        head += "Content-Type: " + reply.contentType + "\r\n";
        if (reply.sendContentLength) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        head += "Connection: close\r\n\r\n";
        asio::write(stream, asio::buffer(head), ec);
        if (ec) return;

        std::size_t toSend = reply.body.size();
        if (reply.truncateAfter >= 0 && static_cast<std::size_t>(reply.truncateAfter) < toSend)
            toSend = static_cast<std::size_t>(reply.truncateAfter);
        const std::size_t slice = reply.sliceBytes > 0 ? reply.sliceBytes : (toSend > 0 ? toSend : 1);
        for (std::size_t sent = 0; sent < toSend;) {
            const std::size_t n = std::min(slice, toSend - sent);
            asio::write(stream, asio::buffer(reply.body.data() + sent, n), ec);
            if (ec) return;
            sent += n;
            if (sent < toSend && reply.slicePauseMs > 0 && !pause(reply.slicePauseMs)) return;
        }
        if (reply.truncateAfter >= 0) {
            socket->shutdown(tcp::socket::shutdown_both, ec);  // a cut connection: no TLS close
            return;
        }
        stream.shutdown(ec);
    }
};

HttpsTestServer::HttpsTestServer(const std::string& folder) : impl_(std::make_unique<Impl>()) {
    const Credentials credentials = makeCredentials();
    caFile_ = folder + "/server-cert.pem";
    std::ofstream(caFile_, std::ios::binary | std::ios::trunc) << credentials.certificate;
    impl_->tls.use_certificate_chain(asio::buffer(credentials.certificate));
    impl_->tls.use_private_key(asio::buffer(credentials.key), asio::ssl::context::pem);

    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    impl_->port = impl_->acceptor.local_endpoint().port();
    impl_->acceptThread = std::thread([this] { impl_->acceptLoop(); });
}

HttpsTestServer::~HttpsTestServer() { stop(); }

void HttpsTestServer::route(const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->routes[path] = std::move(handler);
}

std::string HttpsTestServer::base() const { return "https://127.0.0.1:" + std::to_string(impl_->port); }

std::vector<Request> HttpsTestServer::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->received;
}

std::size_t HttpsTestServer::requestCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->received.size();
}

void HttpsTestServer::stop() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->stopping) return;
        impl_->stopping = true;
        for (auto& socket : impl_->open) {
            beast::error_code ec;
            socket->shutdown(tcp::socket::shutdown_both, ec);
        }
    }
    impl_->wake.notify_all();
    // Wake the blocking accept with one last connection.
    {
        beast::error_code ec;
        tcp::socket poke(impl_->io);
        poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), impl_->port), ec);
    }
    impl_->acceptThread.join();
    std::list<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        threads.swap(impl_->connections);
    }
    for (auto& t : threads) t.join();
    beast::error_code ec;
    impl_->acceptor.close(ec);
}

}  // namespace test_http
