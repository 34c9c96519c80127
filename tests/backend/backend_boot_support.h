#pragma once
// Aids of the tests that boot the whole back end: the process's thread count (to see that a
// shut-down leaves no thread behind) and a working-directory switch, since the back end takes the
// current directory as its root.

#include <filesystem>
#include <system_error>

// Threads of this process, read from the process's task list where the system offers one (0 where not).
inline int processThreadCount() {
  std::error_code ec;
  int n = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    ++n;
  return n;
}

// Puts the working directory back when the test ends, however it ends.
struct WorkingDirectory {
  explicit WorkingDirectory(const std::filesystem::path& p) : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(p);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous); }
  std::filesystem::path previous;
};
