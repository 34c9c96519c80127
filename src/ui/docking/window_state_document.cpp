/*
 * Carries a pane's settings from the UI thread's JSON object to its file. A change to the document
 * is followed by nextRevision and then snapshot, whose copy can be written on another thread;
 * write compares the copy's revision with the shared counter and gives way to a newer one. load
 * and moveTo bind the document to a workspace key and pane id and start a new counter. The failure
 * flag outlives such a change and limits notices to the first of a run of failures.
 */
#include "ui/docking/window_state_document.h"

#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "app/command_result_notice.h"
#include "app/json_files.h"
#include "db/async_db_writer.h"

namespace ui::docking {

namespace fs = std::filesystem;

bool WindowStateSnapshot::write() const {
    // With revisions 5 and 6 queued and the counter at 6, the first returns true unwritten and the
    // second writes. A snapshot without a counter is written regardless.
    if (latestRevision && latestRevision->load(std::memory_order_acquire) != revision) return true;
    bool ok = writePaneStateFile(root, workspaceKey, paneId, paneType, document);
    if (ok) {
        for (const fs::path& stale : staleFiles) {
            std::error_code ec;
            fs::remove(stale, ec);
            if (ec && fs::exists(stale)) {
                ok = false;
                break;
            }
        }
    }
    // exchange stores the new state and returns the previous one in a single step. The sequence
    // fail, fail, success, fail therefore gives a notice for the first and the last failure.
    const bool failedBefore = writeFailed ? writeFailed->exchange(!ok, std::memory_order_acq_rel) : false;
    // The first failure after a success is told as an error notice; the flag keeps the state.
    if (!ok && !failedBefore) {
        char text[256];
        // "窗口设置保存失败(工作区 %s, 窗口 %u), 请检查目录和磁盘权限"
        std::snprintf(text, sizeof text,
                      "\xB4\xB0\xBF\xDA\xC9\xE8\xD6\xC3\xB1\xA3\xB4\xE6\xCA\xA7\xB0\xDC(\xB9\xA4\xD7\xF7\xC7\xF8 %s, "
                      "\xB4\xB0\xBF\xDA %u), \xC7\xEB\xBC\xEC\xB2\xE9\xC4\xBF\xC2\xBC\xBA\xCD\xB4\xC5\xC5\xCC\xC8\xA8\xCF\xDE",
                      workspaceKey.c_str(), static_cast<unsigned>(paneId));
        NoticeServices services = noticeServices();
        if (services.postToMainWindow) {
            std::unique_ptr<UiNotice> notice = makeUiNotice(3, text);
            services.postToMainWindow(notice);
        }
    }
    return ok;
}

WindowStateDocument::WindowStateDocument()
    : latest_(std::make_shared<std::atomic<uint64_t>>(0)), writeFailed_(std::make_shared<std::atomic<bool>>(false)) {}

void WindowStateDocument::load(const fs::path& root, const std::string& workspaceKey, uint32_t paneId,
                               int32_t paneType) {
    staleFiles_.clear();
    root_ = root;
    workspaceKey_ = workspaceKey;
    paneId_ = paneId;
    paneType_ = paneType;
    document_ = readPaneStateFile(root, workspaceKey, paneId, paneType);
    if (!document_.isObject()) document_ = Json::Value(Json::objectValue);
    const Json::Value& rev = document_["revision"];
    revision_ = rev.isUInt64() ? rev.asUInt64() : 0;
    // A new counter object, not a new value in the old one: snapshots of the earlier binding keep
    // their own counter and are not measured against this file's revisions.
    latest_ = std::make_shared<std::atomic<uint64_t>>(revision_);
}

WindowStateSnapshot WindowStateDocument::snapshot() const {
    WindowStateSnapshot s;
    s.root = root_;
    s.workspaceKey = workspaceKey_;
    s.paneId = paneId_;
    s.paneType = paneType_;
    s.revision = revision_;
    s.document = document_;
    s.latestRevision = latest_;
    s.writeFailed = writeFailed_;
    s.staleFiles = staleFiles_;
    return s;
}

// Call it before snapshot(): a snapshot taken earlier carries the older number and is skipped once
// the counter has been raised.
uint64_t WindowStateDocument::nextRevision() {
    ++revision_;
    document_["revision"] = Json::UInt64(revision_);
    latest_->store(revision_, std::memory_order_release);
    return revision_;
}

bool WindowStateDocument::moveTo(const std::string& workspaceKey, uint32_t paneId) {
    if (workspaceKey_.empty() || !isValidWorkspaceKey(workspaceKey) || paneId == 0) return false;
    if (workspaceKey == workspaceKey_ && paneId == paneId_) return true;
    // The target is checked before any field changes, so a refusal leaves the document bound to
    // its old identity.
    std::error_code ec;
    const fs::file_status st = fs::status(paneStateFilePath(root_, workspaceKey, paneId), ec);
    if (st.type() != fs::file_type::not_found && st.type() != fs::file_type::unknown &&
        st.type() != fs::file_type::none)
        return false;
    staleFiles_.push_back(paneStateFilePath(root_, workspaceKey_, paneId_));
    workspaceKey_ = workspaceKey;
    paneId_ = paneId;
    // The snapshot below carries the unchanged revision_, so the counter has to equal it. After
    // supersedePendingWrites the old counter is one ahead, and the write would be taken for an
    // outdated one.
    latest_ = std::make_shared<std::atomic<uint64_t>>(revision_);
    (void)snapshot().write();
    return true;
}

// Must not be called from a task of the same writer, because the marker would wait behind the very
// task that waits for it.
void waitForUiWriterIdle() {
    AsyncDBWriter* writer = g_ui_async_writer.load(std::memory_order_acquire);
    if (writer == nullptr) return;
    // A queue length of 0 does not say the task taken last has finished, so a marker task is queued
    // behind everything and waited for. A marker the writer refuses (full or closing) is destroyed at
    // once, which the shared flag's use count shows.
    auto reached = std::make_shared<std::atomic<bool>>(false);
    writer->postTask([reached] { reached->store(true, std::memory_order_release); });
    while (!reached->load(std::memory_order_acquire) && reached.use_count() > 1) std::this_thread::yield();
}

}  // namespace ui::docking
