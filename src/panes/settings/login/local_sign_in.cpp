#include "panes/settings/login/local_sign_in.h"

#include <atomic>
#include <thread>
#include <vector>

#include "app/shell_services.h"
#include "app/signed_in_user.h"
#include "panes/settings/login/interface_library_check.h"
#include "platform/ui/message_loop.h"

std::string runLocalSignIn() {
  setSignedInUser(SignedInUser{kLocalUserId, {}, {}, {}});
  const InterfaceLibraryCheck check = programInterfaceLibraryCheck();
  std::vector<std::string> missing;
  std::atomic<bool> done{false};
  std::thread job([&] {
    missing = ensureInterfaceLibraries(check, {});
    done.store(true);
  });
  while (!done.load()) platform::ui::PumpMessageTimeout(20);
  job.join();
  finishInterfaceLibraryCheck(std::move(missing));
  return kLocalUserId;
}
