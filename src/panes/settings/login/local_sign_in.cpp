#include "panes/settings/login/local_sign_in.h"

#include <atomic>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/app_settings.h"
#include "app/kestrune_app.h"
#include "app/shell_services.h"
#include "app/signed_in_user.h"
#include "core/trace_print_utf8.h"
#include "panes/settings/login/interface_library_check.h"
#include "platform/ui/message_loop.h"

std::string runLocalSignIn() {
  setSignedInUser(SignedInUser{kLocalUserId, {}, {}, {}});
  const std::string rootText = appRootDir();
  InterfaceLibraryCheck check;
  check.root = rootText.empty() ? std::filesystem::current_path() : std::filesystem::path(rootText);
  check.baseUrl = appSettings().interfaceDownloadHost;
  while (!check.baseUrl.empty() && check.baseUrl.back() == '/') check.baseUrl.pop_back();
  check.digests = readInterfaceLibraryDigests(check.root / "conf" / "interface_libraries.json");
  check.t = static_cast<int64_t>(std::time(nullptr));

  std::vector<std::string> missing;
  std::atomic<bool> done{false};
  std::thread job([&] {
    missing = ensureInterfaceLibraries(check, {});
    done.store(true);
  });
  while (!done.load()) platform::ui::PumpMessageTimeout(20);
  job.join();
  for (const std::string& path : missing) TracePrintUtf8("[InterfaceLibraries] 缺少接口库 %s, 该类账户不会启动\n", path.c_str());
  rememberMissingInterfaceLibraries(std::move(missing));
  return kLocalUserId;
}
