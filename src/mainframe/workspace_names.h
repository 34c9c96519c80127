#pragma once
// The rule for workspace titles and the titles the main frame makes itself: a new workspace's
// "工作区N" and a clone's "<source>-副本[N]". Titles are UTF-16; a character is one code unit.
// Plain functions over the list of titles; no state.

#include <optional>
#include <string>
#include <vector>

inline constexpr int kMaxWorkspaces = 16;
inline constexpr std::size_t kMaxWorkspaceTitleChars = 16;

// True for a valid title; otherwise false with the reason in errorText. The title at
// skipIndex (-1: none) is not compared for the duplicate check, which ignores ASCII letter case.
bool validateWorkspaceName(const std::u16string& title, int skipIndex, const std::vector<std::u16string>& titles,
                           std::u16string* errorText);

// "工作区N": N starts at the number of workspaces + 1 and grows until the title is valid.
std::u16string newWorkspaceTitle(const std::vector<std::u16string>& titles);

// The title of a copy of `source`: "<source>-副本", else "<source>-副本N" for N = 2 .. 99, the source
// part shortened so that the whole stays within the title length. None when no such title is valid.
std::optional<std::u16string> cloneWorkspaceTitle(const std::u16string& source,
                                                  const std::vector<std::u16string>& titles);
