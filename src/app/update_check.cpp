#include "app/update_check.h"

#include <filesystem>

#include <json/json.h>

#include "app/http_client.h"
#include "app/self_update_log.h"
#include "app/update_ui.h"
#include "app/web_service_client.h"
#include "platform/os/files.h"
#include "platform/os/process.h"

namespace fs = std::filesystem;

namespace {

std::string programOf(const UpdateCheckPaths& paths) {
    return paths.programPath.empty() ? platform::os::executablePath() : paths.programPath;
}

std::string tempOf(const UpdateCheckPaths& paths) {
    if (!paths.tempFolder.empty()) return paths.tempFolder;
    std::error_code ec;
    const fs::path t = fs::temp_directory_path(ec);
    return ec ? std::string("/tmp") : t.string();
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string joinForLog(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) {
        if (!out.empty()) out += ' ';
        out += a.find(' ') == std::string::npos ? a : "\"" + a + "\"";
    }
    return out;
}

}  // namespace

bool isForcedUpgrade(double newVersion, double currentVersion) noexcept { return newVersion - currentVersion >= 0.1; }

bool isPublishedBuildStale(const UpdateManifest& manifest, const std::string& programPath) {
    const std::string own = lowerAscii(fs::path(programPath).filename().string());
    for (const UpdateManifestEntry& e : manifest.entries) {
        if (lowerAscii(e.fileName) != own) continue;
        const std::string digest = md5OfFile(programPath);
        if (digest.empty() || !sameDigest(digest, e.md5)) return false;
        selfUpdateLog("main: WARNING self exe md5 == manifest md5 (%s) but built-in version %.3f < manifest %.3f -> "
                      "published exe was built with a stale DOVRICK_SYSTEM_VERSION; skip upgrade prompt",
                      digest.c_str(), DOVRICK_SYSTEM_VERSION, manifest.version);
        return true;
    }
    return false;
}

bool checkAutoUpdate(UpdateUi& ui, const std::vector<std::string>& commandLine, const UpdateCheckPaths& paths) {
    cleanupTempAgents(paths);
    selfUpdateLog("main: checkAutoUpdate start, currentVersion=%.3f cmdline=%s", DOVRICK_SYSTEM_VERSION,
                  joinForLog(commandLine).substr(0, 900).c_str());
    Json::Value document;
    int code = 0;
    ui.runResponsive([&] { code = fetchUpdateManifestJson(document); });
    if (code == kHttpNoHost) {
        selfUpdateLog("main: no update endpoint configured (UPDATE_HOST_URL), no check");
        return false;
    }
    const UpdateManifest manifest = code == 0 ? parseUpdateManifest(document) : UpdateManifest{};
    selfUpdateLog("main: manifest curl=%d version=%.3f", code, manifest.version);
    if (!(manifest.version > 0 && manifest.version - DOVRICK_SYSTEM_VERSION > 0)) return false;
    if (isPublishedBuildStale(manifest, programOf(paths))) return false;
    const bool forced = isForcedUpgrade(manifest.version, DOVRICK_SYSTEM_VERSION);
    const bool upgrade = ui.showUpgradePrompt(DOVRICK_SYSTEM_VERSION, manifest.version, manifest.note, forced);
    selfUpdateLog("main: user choice=%s forced=%d", upgrade ? "upgrade" : "later", forced ? 1 : 0);
    if (!upgrade) return false;
    if (!startUpdateAgent(paths)) {
        ui.showFailure("升级失败", "没能启动升级程序，本次继续使用当前版本。");
        return false;
    }
    return true;
}

bool startUpdateAgent(const UpdateCheckPaths& paths) {
    const std::string own = programOf(paths);
    const std::string pid = std::to_string(platform::os::currentProcessId());
    std::string error;
    const std::string folder = platform::os::makePrivateDirectory(tempOf(paths) + "/" + kUpdateAgentPrefix, &error);
    if (folder.empty()) {
        selfUpdateLog("main: FAIL private folder: %s", error.c_str());
        return false;
    }
    const std::string agent = folder + "/" + kUpdateAgentPrefix + pid;
    std::error_code ec;
    fs::copy_file(own, agent, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(agent, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) {
        selfUpdateLog("main: FAIL CopyFile %s -> %s err=%s", own.c_str(), agent.c_str(), ec.message().c_str());
        fs::remove_all(folder, ec);
        return false;
    }
    const std::vector<std::string> args{agent, "--update", pid, own};
    platform::os::ProcessOptions options;
    options.workingDirectory = directoryOf(own);
    platform::os::Process process;
    if (!process.start(args, options, &error)) {
        selfUpdateLog("main: FAIL CreateProcess err=%s cmd=%s", error.c_str(), joinForLog(args).c_str());
        fs::remove_all(folder, ec);
        return false;
    }
    const long long agentPid = process.detach();  // the agent outlives this program
    selfUpdateLog("main: agent started pid=%lld cmd=%s", agentPid, joinForLog(args).c_str());
    return true;
}

void cleanupTempAgents(const UpdateCheckPaths& paths) {
    const std::string temp = tempOf(paths);
    for (const std::string& name : platform::os::listDirectory(temp, std::string(kUpdateAgentPrefix) + "*")) {
        std::error_code ec;
        const fs::path p = fs::path(temp) / name;
        if (fs::is_directory(fs::symlink_status(p, ec))) fs::remove_all(p, ec);
    }
}
