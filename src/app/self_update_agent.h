#pragma once
// The self-update agent: this program started again with "--update <parent id> <target path>" from a
// private folder. It waits until the program it replaces (its parent) has shut down, fetches the
// update manifest, downloads every file that differs into a private staging folder and checks its
// digest; only when all are staged does it replace them, keeping backups and rolling every file back
// when one replacement fails. Then it starts the updated program again from an argument vector.
//
// Single-threaded: everything runs on the calling (UI) thread, which keeps the progress window alive
// by running its events while it waits and on every progress report. The outcome shows only in
// logs/self_update.log beside the target, in the popups and in whether the target is started again.

#include <string>
#include <vector>

class UpdateUi;
class UpgradeProgress;

// True when the arguments hold, at position 1 or later, "--update" followed by a decimal parent id
// and the target path (exact, case-sensitive).
bool parseUpdateSwitch(const std::vector<std::string>& arguments, long long* parentPid, std::string* targetPath);

struct UpdateAgentOptions {
    // How long the parent may take to shut down before the agent gives up (it never kills it).
    long long parentWaitLimitMs = 120'000;
    // The agent's own program (a copy of the target); empty: the running program.
    std::string ownProgramPath;
};

// What the agent ended with (also written to the log).
enum class UpdateAgentOutcome {
    Relaunched,      // up to date or updated, target started again
    RelaunchFailed,  // updated, but the target could not be started
    Refused,         // a parent that is not ours, or a target that is not the installed program
    ParentRunning,   // the parent did not shut down in time
    Cancelled,
    DownloadFailed,
    DigestMismatch,
    ReplaceFailed,   // every file rolled back
};

UpdateAgentOutcome runUpdateAgent(long long parentPid, const std::string& targetPath, UpdateUi& ui,
                                  const UpdateAgentOptions& options = {});

// Downloads into `path` (https only, redirects followed to https, status 400 and above failing, 15 s to
// connect, aborted below 1024 bytes/s for 30 s); progress and cancel through `progress` (may be null).
bool downloadFileWithProgress(const std::string& url, const std::string& path, UpgradeProgress* progress,
                              const std::string& displayName);
