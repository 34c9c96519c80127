#include "app/file_downloader.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <curl/curl.h>

#include "app/http_client.h"

namespace {

constexpr curl_off_t kProgressStep = 4096;

struct Transfer {
    CURL* handle = nullptr;
    std::string partPath;
    std::FILE* file = nullptr;
    bool writeFailed = false;
    bool badStatus = false;
    curl_off_t received = 0;
    const std::function<void(int)>* progress = nullptr;
    int lastPercent = -1;

    curl_off_t announced() const {
        curl_off_t length = -1;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return length;
    }
    void report(curl_off_t at) {
        const curl_off_t total = announced();
        if (progress == nullptr || !*progress || total <= 0) return;
        const int percent = static_cast<int>(at * 100 / total);
        if (percent == lastPercent) return;
        lastPercent = percent;
        (*progress)(percent);
    }
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (httpStopRequested()) return 0;
    long status = 0;
    curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        t->badStatus = true;
        return 0;
    }
    if (t->file == nullptr) {
        t->file = std::fopen(t->partPath.c_str(), "wb");
        if (t->file == nullptr) {
            t->writeFailed = true;
            return 0;
        }
    }
    const std::size_t bytes = size * count;
    if (std::fwrite(data, 1, bytes, t->file) != bytes) {
        t->writeFailed = true;
        return 0;
    }
    const curl_off_t before = t->received;
    t->received += static_cast<curl_off_t>(bytes);
    for (curl_off_t step = (before / kProgressStep + 1) * kProgressStep; step <= t->received; step += kProgressStep)
        t->report(step);
    return bytes;
}

int mapCurlCode(int code) {
    switch (code) {
        case CURLE_URL_MALFORMAT:
        case kHttpAborted: return kDownloadBadUrlOrStopped;
        case CURLE_UNSUPPORTED_PROTOCOL: return kDownloadNotHttps;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE: return kDownloadNoConnection;
        case kHttpInitFailed: return kDownloadRequestFailed;
        default: return kDownloadBroken;
    }
}

}  // namespace

int downloadToFile(const std::string& localPath, const std::string& url, const std::function<void(int)>& progress) {
    if (url.empty()) return kDownloadEmptyUrl;
    if (localPath.empty()) return kDownloadEmptyPath;
    if (!isHttpsUrl(url)) return kDownloadNotHttps;
    CURL* h = curl_easy_init();
    if (h == nullptr) return kDownloadRequestFailed;

    Transfer t;
    t.handle = h;
    t.partPath = localPath + ".part";
    t.progress = &progress;
    setCommonRequestOptions(h, url, true, 20'000, 0);
    // No byte for 6 s counts as a stalled transfer (the send and receive time-outs of the request).
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 6L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

    const int code = performCancellable(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    const curl_off_t announced = t.announced();

    int result = kDownloadOk;
    if (t.badStatus || (code == 0 && status != 200)) {
        result = kDownloadHttpStatus;
    } else if (t.writeFailed) {
        result = kDownloadWriteFailed;
    } else if (code != 0) {
        result = mapCurlCode(code);
    } else if (announced >= 0 && t.received != announced) {
        result = kDownloadBroken;
    }
    if (result == kDownloadOk) t.report(t.received);
    curl_easy_cleanup(h);

    if (t.file != nullptr && std::fclose(t.file) != 0 && result == kDownloadOk) result = kDownloadWriteFailed;
    std::error_code ec;
    if (result == kDownloadOk) {
        if (t.file == nullptr) {  // an empty body: an empty file
            std::FILE* empty = std::fopen(t.partPath.c_str(), "wb");
            if (empty == nullptr || std::fclose(empty) != 0) result = kDownloadWriteFailed;
        }
        if (result == kDownloadOk) {
            std::filesystem::rename(t.partPath, localPath, ec);
            if (ec) result = kDownloadWriteFailed;
        }
    }
    if (result != kDownloadOk) std::filesystem::remove(t.partPath, ec);
    return result;
}
