#pragma once
// Folder helpers of start-up.

#include <string>
#include <vector>

// The working directory with "/" separators (at most 1,023 characters); empty when unreadable.
std::string currentDirectory();
// Creates every folder along a "/"-separated path; stops at the first that cannot be created.
void makeDirectories(const std::string& path);
// Names of the entries of `directory` matching the wildcard `pattern`, directories included.
std::vector<std::string> listFiles(const std::string& directory, const std::string& pattern);
