#pragma once
// A temporary program root for tests of the interface loader: Interfaces/{CTP,TTS,SOPT} hold
// symbolic links named like the broker's libraries that point at the scripted front, and the back
// end's root is set to the folder, so loading "the kind's library" loads the scripted front (the
// same module the test links, so scripted::front() is shared). Removed again at destruction.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "shared/runtime/backend_flags.h"

namespace scripted {

class ScriptedProgramRoot {
 public:
  explicit ScriptedProgramRoot(const std::string& name) {
    static std::atomic<int> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = std::filesystem::temp_directory_path() /
            ("ks_broker_" + name + "_" + std::to_string(stamp) + "_" + std::to_string(serial++));
    for (const char* folder : {"CTP", "TTS", "SOPT"}) std::filesystem::create_directories(root_ / "Interfaces" / folder);
    const std::filesystem::path library = KS_SCRIPTED_FRONT_PATH;
    for (const char* link : {"CTP/libthosttraderapi_se.so", "CTP/libthostmduserapi_se.so", "TTS/libthosttraderapi_se.so",
                             "TTS/libthostmduserapi_se.so", "SOPT/libsoptthosttraderapi_se.so",
                             "SOPT/libsoptthostmduserapi_se.so"})
      std::filesystem::create_symlink(library, root_ / "Interfaces" / link);
    setBackendRoots(root_.generic_string());
  }
  ~ScriptedProgramRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScriptedProgramRoot(const ScriptedProgramRoot&) = delete;
  ScriptedProgramRoot& operator=(const ScriptedProgramRoot&) = delete;

  const std::filesystem::path& path() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace scripted
