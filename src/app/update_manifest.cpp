#include "app/update_manifest.h"

#include <fstream>
#include <mutex>

#include <json/json.h>

#include "app/http_client.h"
#include "app/self_update_log.h"
#include "core/md5.h"
#include "platform/os/clock.h"

namespace {

std::mutex g_endpointMutex;
std::string g_endpoint;  // guarded by g_endpointMutex; empty: no update endpoint

std::string textOf(const Json::Value& v) { return v.isString() ? v.asString() : std::string(); }

}  // namespace

std::string updateEndpoint() {
    std::lock_guard<std::mutex> lock(g_endpointMutex);
    return g_endpoint;
}

void setUpdateEndpoint(std::string endpoint) {
    std::lock_guard<std::mutex> lock(g_endpointMutex);
    g_endpoint = std::move(endpoint);
}

std::string updateManifestUrl() { return updateEndpoint() + "/autoupdate/autoupdate.json"; }

UpdateManifest parseUpdateManifest(const Json::Value& document) {
    UpdateManifest m;
    if (!document.isObject() || !document.isMember("version")) return m;
    const Json::Value& version = document["version"];
    m.version = version.isNumeric() ? version.asDouble() : 0;
    m.note = textOf(document["note"]);
    const Json::Value& list = document["list"];
    if (list.isArray()) {
        for (const Json::Value& item : list) {
            if (!item.isObject()) continue;
            UpdateManifestEntry e{textOf(item["file"]), textOf(item["md5"]), {}};
            if (e.url.empty()) continue;
            e.fileName = fileNameOfUrl(e.url);
            m.entries.push_back(std::move(e));
        }
    }
    m.valid = true;
    return m;
}

int fetchUpdateManifestJson(Json::Value& document) {
    if (updateEndpoint().empty()) return kHttpNoHost;
    const std::string url = updateManifestUrl();
    // The manifest decides which code is installed: it comes only from a verified https endpoint.
    if (!isHttpsUrl(url)) return kHttpRefusedScheme;
    return GetBigJson(withCacheBuster(url), document);
}

UpdateManifest fetchUpdateManifest() {
    Json::Value document;
    const int code = fetchUpdateManifestJson(document);
    if (code != 0) {
        selfUpdateLog("manifest: GetBigJson failed curl=%d url=%s", code, updateManifestUrl().c_str());
        return {};
    }
    UpdateManifest m = parseUpdateManifest(document);
    if (m.valid) {
        selfUpdateLog("manifest: version=%.3f files=%d", m.version, static_cast<int>(m.entries.size()));
    } else {
        selfUpdateLog("manifest: no 'version' key");
    }
    return m;
}

std::string fileNameOfUrl(const std::string& url) {
    const std::string path = url.substr(0, url.find('?'));
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withCacheBuster(const std::string& url) {
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "t=" + std::to_string(platform::os::steadyMs());
}

std::string md5OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    Md5Context ctx;
    std::string block(64 * 1024, '\0');
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize got = in.gcount();
        if (got > 0) ctx.update(block.data(), static_cast<std::size_t>(got));
        if (in.bad()) return {};
    }
    std::uint8_t digest[16];
    ctx.final(digest);
    return md5DigestHex(digest);
}

bool sameDigest(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool isSafeUpdateFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

std::vector<std::string> noteLines(const std::string& note) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = note.find('\n', from);
        std::string line = note.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (at == std::string::npos) return lines;
        from = at + 1;
    }
}
