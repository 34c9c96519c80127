#pragma once
// The window-state document of a pane: one JSON object per pane ("binding", "state", "geometry",
// "revision") kept in the pane-state file of its workspace and pane id. Every section write raises the
// document revision and takes a snapshot; a snapshot writes only while its revision is still the
// newest one started (a shared atomic counter), so of several queued writes only the last reaches the
// disk and a closed pane's queued writes do nothing. Moving the document to another workspace key or
// pane id writes it under the new identity and removes the old files at the next successful write.
//
// Threads: the document belongs to the UI thread; a snapshot shares nothing with it but the two
// atomics (latest revision, write failed) and may be written on the UI writer's thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

namespace ui::docking {

class WindowStateSnapshot {
public:
    std::filesystem::path root;
    std::string workspaceKey;
    uint32_t paneId = 0;
    int32_t paneType = 0;
    uint64_t revision = 0;
    Json::Value document{Json::objectValue};
    std::shared_ptr<std::atomic<uint64_t>> latestRevision;
    std::shared_ptr<std::atomic<bool>> writeFailed;
    std::vector<std::filesystem::path> staleFiles;

    // True without writing when a newer write was started (or the pane closed). Otherwise writes the
    // file and removes the stale files; false when either fails. Sets or clears the failure flag.
    bool write() const;
};

class WindowStateDocument {
public:
    WindowStateDocument();

    // Binds the document to the pane's file and reads it (an empty object when the file is missing,
    // unusable or another pane's); the revision continues from the file's "revision".
    void load(const std::filesystem::path& root, const std::string& workspaceKey, uint32_t paneId,
              int32_t paneType);
    WindowStateSnapshot snapshot() const;
    // Writes the document under the new identity at once; false for an unbound document, an invalid
    // key, pane id 0 or a file already there. The old file goes at the next successful write.
    bool moveTo(const std::string& workspaceKey, uint32_t paneId);

    // The next revision: stored in the document's "revision" and made the newest one started.
    uint64_t nextRevision();
    // Every snapshot taken so far becomes stale (the pane may close).
    void supersedePendingWrites() { latest_->fetch_add(1, std::memory_order_acq_rel); }

    bool bound() const { return !workspaceKey_.empty(); }
    const std::string& workspaceKey() const { return workspaceKey_; }
    uint32_t paneId() const { return paneId_; }
    int32_t paneType() const { return paneType_; }
    uint64_t revision() const { return revision_; }
    uint64_t latestRevision() const { return latest_->load(std::memory_order_acquire); }
    const std::vector<std::filesystem::path>& staleFiles() const { return staleFiles_; }
    Json::Value& document() { return document_; }
    const Json::Value& document() const { return document_; }
    // Set by a write that failed after it was queued, cleared by the next successful one.
    bool lastWriteFailed() const { return writeFailed_->load(std::memory_order_acquire); }

private:
    std::vector<std::filesystem::path> staleFiles_;
    std::filesystem::path root_;
    std::string workspaceKey_;
    uint32_t paneId_ = 0;
    int32_t paneType_ = 0;
    uint64_t revision_ = 0;
    Json::Value document_{Json::objectValue};
    std::shared_ptr<std::atomic<uint64_t>> latest_;
    std::shared_ptr<std::atomic<bool>> writeFailed_;
};

// Blocks until every task queued on the UI writer before the call has finished (nothing without a
// writer). UI thread.
void waitForUiWriterIdle();

}  // namespace ui::docking
