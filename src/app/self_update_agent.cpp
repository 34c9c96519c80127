#include "app/self_update_agent.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include <curl/curl.h>

#include "app/http_client.h"
#include "app/self_update_log.h"
#include "app/update_manifest.h"
#include "app/update_ui.h"
#include "app/web_service_client.h"
#include "platform/os/clock.h"
#include "platform/os/files.h"
#include "platform/os/process.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFailTitle = "升级失败";
constexpr const char* kStagingPrefix = ".update-staging-";
constexpr const char* kBackupPrefix = ".update-backup-";

struct ProgressState {
    UpgradeProgress* window = nullptr;
    std::string displayName;
    std::int64_t lastStatusMs = -1;
};

int onTransferProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto* state = static_cast<ProgressState*>(user);
    if (state->window == nullptr) return 0;
    state->window->setProgress(received, total);
    if (state->window->cancelRequested()) return 1;
    const std::int64_t now = platform::os::steadyMs();
    if (state->lastStatusMs < 0 || now - state->lastStatusMs >= 200) {
        state->lastStatusMs = now;
        char text[512];
        constexpr double MB = 1048576.0;
        if (total < 1) {
            std::snprintf(text, sizeof text, "正在下载 %s（%.1f MB）", state->displayName.c_str(),
                          static_cast<double>(received) / MB);
        } else {
            std::snprintf(text, sizeof text, "正在下载 %s（%.1f / %.1f MB）", state->displayName.c_str(),
                          static_cast<double>(received) / MB, static_cast<double>(total) / MB);
        }
        state->window->setStatus(text);
        state->window->pump();
    }
    return 0;
}

std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

// A staged file on its way into the program's folder.
struct StagedFile {
    std::string name;
    std::string local;
    std::string staged;
    bool backedUp = false;
};

class Agent {
public:
    Agent(UpdateUi& ui, std::string target, const UpdateAgentOptions& options)
        : ui_(ui), target_(std::move(target)), folder_(directoryOf(target_)), options_(options) {}

    UpdateAgentOutcome run(long long parentPid);

private:
    void status(const std::string& text) {
        if (progress_) {
            progress_->setStatus(text);
            progress_->pump();
        }
    }
    UpdateAgentOutcome fail(UpdateAgentOutcome outcome, const std::string& text) {
        ui_.showFailure(kFailTitle, text);
        dropStaging();
        progress_.reset();
        return outcome;
    }
    UpdateAgentOutcome waitForParent(long long parentPid, bool* ok);
    bool targetIsInstalledProgram();
    bool ensureStaging();
    void dropStaging() {
        std::error_code ec;
        if (!staging_.empty()) fs::remove_all(staging_, ec);
        staging_.clear();
    }
    bool replaceAll(std::string* failedName, std::string* error);
    UpdateAgentOutcome relaunch(bool logDone);

    UpdateUi& ui_;
    std::string target_;
    std::string folder_;
    UpdateAgentOptions options_;
    std::unique_ptr<UpgradeProgress> progress_;
    std::string staging_;
    std::vector<StagedFile> files_;
};

UpdateAgentOutcome Agent::waitForParent(long long parentPid, bool* ok) {
    *ok = false;
    // Only the program that started this agent is waited for. Once it has ended the agent is adopted by
    // another process, so a given id that is not the parent must have ended too; one that still runs
    // is a foreign process and is refused.
    if (platform::os::parentProcessId() != parentPid) {
        if (platform::os::processRunning(parentPid)) {
            selfUpdateLog("agent: FAIL pid %lld is not this agent's parent", parentPid);
            return fail(UpdateAgentOutcome::Refused, "无法确认要升级的程序，本次未做任何修改。");
        }
        selfUpdateLog("agent: parent %lld not running (treated as already exited)", parentPid);
        *ok = true;
        return UpdateAgentOutcome::Relaunched;
    }
    const std::int64_t start = platform::os::steadyMs();
    // The parent has shut down when this agent is adopted by another process.
    while (platform::os::parentProcessId() == parentPid) {
        const std::int64_t waited = platform::os::steadyMs() - start;
        if (waited >= options_.parentWaitLimitMs) {
            selfUpdateLog("agent: FAIL parent still running after %lld ms (left running)", static_cast<long long>(waited));
            return fail(UpdateAgentOutcome::ParentRunning, "无法关闭正在运行的程序，请手动关闭后重新启动。");
        }
        if (progress_) progress_->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    selfUpdateLog("agent: parent exited");
    *ok = true;
    return UpdateAgentOutcome::Relaunched;
}

bool Agent::targetIsInstalledProgram() {
    const std::string own = options_.ownProgramPath.empty() ? platform::os::executablePath() : options_.ownProgramPath;
    std::error_code ec;
    if (!fs::is_regular_file(target_, ec)) return false;
    const std::string targetDigest = md5OfFile(target_);
    return !targetDigest.empty() && sameDigest(targetDigest, md5OfFile(own));
}

bool Agent::ensureStaging() {
    if (!staging_.empty()) return true;
    std::string error;
    staging_ = platform::os::makePrivateDirectory(folder_ + "/" + kStagingPrefix, &error);
    if (staging_.empty()) selfUpdateLog("agent: FAIL staging folder: %s", error.c_str());
    return !staging_.empty();
}

bool Agent::replaceAll(std::string* failedName, std::string* error) {
    std::error_code ec;
    for (const std::string& old : platform::os::listDirectory(folder_, std::string(kBackupPrefix) + "*"))
        fs::remove_all(fs::path(folder_) / old, ec);
    const std::string backup = platform::os::makePrivateDirectory(folder_ + "/" + kBackupPrefix, error);
    if (backup.empty()) {
        *failedName = files_.empty() ? std::string() : files_.front().name;
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    for (; done < files_.size(); ++done) {
        StagedFile& f = files_[done];
        const fs::file_status existing = fs::symlink_status(f.local, ec);
        if (fs::is_regular_file(existing) || fs::is_symlink(existing)) {
            if (fs::is_regular_file(existing)) fs::permissions(f.staged, existing.permissions(), ec);
            fs::rename(f.local, backup + "/" + f.name, ec);
            if (ec) {
                ok = false;
                break;
            }
            f.backedUp = true;
        }
        fs::rename(f.staged, f.local, ec);
        if (ec) {
            ok = false;
            break;
        }
    }
    if (ok) return true;
    *failedName = files_[done].name;
    *error = ec.message();
    // Every file goes back to what it was: the new ones out, the backups in.
    for (std::size_t i = done + 1; i-- > 0;) {
        StagedFile& f = files_[i];
        std::error_code undo;
        if (i < done) fs::remove(f.local, undo);
        if (f.backedUp) fs::rename(backup + "/" + f.name, f.local, undo);
    }
    selfUpdateLog("agent: rolled back %d files", static_cast<int>(done + 1));
    return false;
}

UpdateAgentOutcome Agent::relaunch(bool logDone) {
    platform::os::ProcessOptions options;
    options.workingDirectory = folder_;
    platform::os::Process process;
    std::string error;
    const bool started = process.start({target_}, options, &error);
    if (started) process.detach();
    if (logDone) {
        selfUpdateLog("agent: done, relaunch target ok=%d%s%s", started ? 1 : 0, started ? "" : " ", error.c_str());
    } else if (!started) {
        selfUpdateLog("agent: relaunch failed: %s", error.c_str());
    }
    progress_.reset();
    return started ? UpdateAgentOutcome::Relaunched : UpdateAgentOutcome::RelaunchFailed;
}

UpdateAgentOutcome Agent::run(long long parentPid) {
    selfUpdateLog("agent: start, parentPid=%lld target=%s currentVersion=%.3f", parentPid, target_.c_str(),
                  DOVRICK_SYSTEM_VERSION);
    progress_ = ui_.createUpgradeProgress();
    selfUpdateLog("agent: progress window %s", progress_ ? "created" : "FAILED (continue without window)");
    status("正在等待程序退出…");
    bool parentGone = false;
    const UpdateAgentOutcome waited = waitForParent(parentPid, &parentGone);
    if (!parentGone) return waited;
    if (!targetIsInstalledProgram()) {
        selfUpdateLog("agent: FAIL target %s is not the installed program", target_.c_str());
        return fail(UpdateAgentOutcome::Refused, "升级目标不是已安装的程序，本次未做任何修改。");
    }

    status("正在获取更新清单…");
    UpdateManifest manifest;
    ui_.runResponsive([&] { manifest = fetchUpdateManifest(); });
    if (!manifest.valid || !(manifest.version > DOVRICK_SYSTEM_VERSION)) {
        selfUpdateLog("agent: nothing to do (valid=%d version=%.3f current=%.3f), relaunch target", manifest.valid ? 1 : 0,
                      manifest.version, DOVRICK_SYSTEM_VERSION);
        return relaunch(false);
    }
    if (progress_) {
        char heading[128];
        std::snprintf(heading, sizeof heading, "正在从 v%.2f 升级到 v%.2f", DOVRICK_SYSTEM_VERSION, manifest.version);
        progress_->setHeading(heading);
    }

    for (const UpdateManifestEntry& e : manifest.entries) {
        if (!isSafeUpdateFileName(e.fileName)) {
            selfUpdateLog("file: skip unsafe name '%s'", e.fileName.c_str());
            continue;
        }
        bool duplicate = false;
        for (const StagedFile& f : files_) duplicate = duplicate || f.name == e.fileName;
        if (duplicate) {
            selfUpdateLog("file: skip second entry of '%s'", e.fileName.c_str());
            continue;
        }
        const std::string local = folder_ + "/" + e.fileName;
        status("正在检查 " + e.fileName);
        const std::string localDigest = md5OfFile(local);
        selfUpdateLog("file: %s local_md5=%s remote_md5=%s", e.fileName.c_str(),
                      localDigest.empty() ? "(none)" : localDigest.c_str(), e.md5.c_str());
        if (sameDigest(localDigest, e.md5)) continue;
        if (!ensureStaging())
            return fail(UpdateAgentOutcome::ReplaceFailed,
                        "替换失败：" + e.fileName + "\n请确认程序已完全关闭、目录可写后重新启动程序再试。");
        const std::string download = staging_ + "/" + e.fileName + ".download";
        std::error_code ec;
        if (!downloadFileWithProgress(e.url, download, progress_.get(), e.fileName)) {
            fs::remove(download, ec);
            if (progress_ && progress_->cancelRequested()) {
                selfUpdateLog("agent: cancelled by user");
                dropStaging();
                progress_.reset();
                return UpdateAgentOutcome::Cancelled;
            }
            selfUpdateLog("agent: FAIL download %s", e.fileName.c_str());
            return fail(UpdateAgentOutcome::DownloadFailed,
                        "下载失败：" + e.fileName + "\n本次未做任何修改，请稍后重新启动程序再试。");
        }
        status("正在校验 " + e.fileName);
        const std::string got = md5OfFile(download);
        if (!sameDigest(got, e.md5)) {
            selfUpdateLog("agent: FAIL md5 mismatch %s got=%s want=%s", e.fileName.c_str(), got.c_str(), e.md5.c_str());
            fs::remove(download, ec);
            return fail(UpdateAgentOutcome::DigestMismatch,
                        "校验失败：" + e.fileName + "\n本次未做任何修改，请稍后重新启动程序再试。");
        }
        const std::string staged = staging_ + "/" + e.fileName;
        fs::rename(download, staged, ec);
        if (ec) {
            selfUpdateLog("agent: FAIL stage %s err=%s", e.fileName.c_str(), ec.message().c_str());
            return fail(UpdateAgentOutcome::ReplaceFailed,
                        "替换失败：" + e.fileName + "\n请确认程序已完全关闭、目录可写后重新启动程序再试。");
        }
        files_.push_back({e.fileName, local, staged, false});
    }

    if (!files_.empty()) {
        std::string failedName, error;
        if (!replaceAll(&failedName, &error)) {
            selfUpdateLog("agent: FAIL replace %s err=%s", failedName.c_str(), error.c_str());
            return fail(UpdateAgentOutcome::ReplaceFailed,
                        "替换失败：" + failedName + "\n请确认程序已完全关闭、目录可写后重新启动程序再试。");
        }
        dropStaging();
    }
    if (progress_) progress_->setProgress(1000, 1000);
    status("升级完成，正在启动…");
    return relaunch(true);
}

}  // namespace

bool parseUpdateSwitch(const std::vector<std::string>& arguments, long long* parentPid, std::string* targetPath) {
    for (std::size_t i = 1; i + 2 < arguments.size(); ++i) {
        if (arguments[i] != "--update") continue;
        const std::string& id = arguments[i + 1];
        if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) return false;
        *parentPid = std::stoll(id);
        *targetPath = arguments[i + 2];
        return *parentPid > 0 && !targetPath->empty();
    }
    return false;
}

UpdateAgentOutcome runUpdateAgent(long long parentPid, const std::string& targetPath, UpdateUi& ui,
                                  const UpdateAgentOptions& options) {
    setSelfUpdateLogProgram(targetPath);
    return Agent(ui, targetPath, options).run(parentPid);
}

bool downloadFileWithProgress(const std::string& url, const std::string& path, UpgradeProgress* progress,
                              const std::string& displayName) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    CURL* h = curl_easy_init();
    if (h == nullptr) {
        std::fclose(file);
        return false;
    }
    const std::string requested = withCacheBuster(url);
    setCommonRequestOptions(h, requested, true, 15'000, 0);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, file);
    ProgressState state{progress, displayName, -1};
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onTransferProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1024L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    const int code = isHttpsUrl(url) ? performCancellable(h, [progress] { return progress != nullptr && progress->cancelRequested(); })
                                     : static_cast<int>(CURLE_UNSUPPORTED_PROTOCOL);
    long status = 0;
    curl_off_t bytes = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &bytes);
    curl_easy_cleanup(h);
    const bool writeOk = std::fclose(file) == 0;
    selfUpdateLog("download: url=%s curl=%d(%s) http=%ld bytes=%lld writeOk=%d", requested.c_str(), code,
                  curl_easy_strerror(static_cast<CURLcode>(code)), status, static_cast<long long>(bytes), writeOk ? 1 : 0);
    return code == 0 && writeOk;
}
