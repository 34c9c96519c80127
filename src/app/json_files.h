#pragma once
// The JSON files of the front end: reading a file into an object, writing a document so that a crash
// never leaves a half-written file, the workspace-key rule and the per-pane state files
// (<root>/data/window/<workspace key>/window_<pane id>.json) with their envelope. Plain functions
// without state; any thread may call them. Two writers of one path at once are the caller's to avoid
// (the front end serialises pane-state writes through the UI's writer).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <json/value.h>

// The file's top-level object; an empty object for a missing or unreadable file, a syntax error, or an
// array or scalar at the top. Comments are allowed. Nothing is reported.
Json::Value readJsonFile(const std::filesystem::path& path);

// Creates the parent folders, writes the document (two-space indentation, characters outside ASCII as
// "\u" escapes) to "<path>.tmp", flushes it to disk and renames it over the target. False when the folder
// cannot be made (a path without a folder part included) or the write fails; the target is then untouched.
bool writeJsonFileAtomic(const std::filesystem::path& path, const Json::Value& value);

// 1 to 96 characters, each one of A-Z, a-z, 0-9, "_" and "-".
bool isValidWorkspaceKey(std::string_view key) noexcept;

// <root>/data/window/<key>/window_<paneId>.json; empty for an invalid key or pane id 0.
std::filesystem::path paneStateFilePath(const std::filesystem::path& root, std::string_view workspaceKey,
                                        uint32_t paneId);

// The pane's document when the file's envelope ("version" 1, "workspaceKey", "paneId", "paneType")
// names exactly this pane; an empty object otherwise, so a file of another pane is never misapplied.
Json::Value readPaneStateFile(const std::filesystem::path& root, std::string_view workspaceKey, uint32_t paneId,
                              int32_t paneType);

// Stamps the envelope into the document and writes it atomically. False for an empty path, pane types
// 0 and 1, a document that is not an object, or a failed write.
bool writePaneStateFile(const std::filesystem::path& root, std::string_view workspaceKey, uint32_t paneId,
                        int32_t paneType, Json::Value document);
