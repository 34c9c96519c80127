#pragma once
// The update check at start-up: fetch the manifest, compare versions, prompt, and hand over to the
// self-update agent. The agent is a copy of this program in a private 0700 folder under the
// temporary folder, started from an argument vector ("--update", this process's id, this program's
// path); this program then ends so the agent can replace its files.

#include <string>
#include <vector>

#include "app/update_manifest.h"

class UpdateUi;

// Where the check works; empty fields mean the running program and the system's temporary folder.
struct UpdateCheckPaths {
    std::string programPath;
    std::string tempFolder;
};

// The prefix of the agents' private folders in the temporary folder.
inline constexpr const char* kUpdateAgentPrefix = "tamsilk_upd_";

// An upgrade is forced when the new version exceeds ours by 0.1 or more (in double arithmetic, so 1.9
// against 1.8 is not forced and 2.0 is).
bool isForcedUpgrade(double newVersion, double currentVersion) noexcept;

// True when the manifest lists this program's own file with this program's digest: a release published
// without raising the version, which never prompts.
bool isPublishedBuildStale(const UpdateManifest& manifest, const std::string& programPath);

// True when the agent was started (the caller then ends the program before the sign-in and the main
// window); false in every other case. `commandLine` is logged.
bool checkAutoUpdate(UpdateUi& ui, const std::vector<std::string>& commandLine, const UpdateCheckPaths& paths = {});

// Copies the program into a new private folder and starts it as the agent. True when it runs.
bool startUpdateAgent(const UpdateCheckPaths& paths = {});

// Deletes the private folders earlier agents left in the temporary folder.
void cleanupTempAgents(const UpdateCheckPaths& paths = {});
