#include "panes/settings/login/startup_login_list.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "app/kestrune_app.h"
#include "backend/account_lifecycle.h"
#include "core/trace_print.h"
#include "panes/settings/login/interface_library_check.h"
#include "panes/settings/login/login_list_wnd.h"
#include "panes/settings/login/login_run.h"
#include "panes/settings/login/login_selection.h"
#include "platform/ui/message_loop.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"

bool runStartupLoginList(const std::vector<CTPAccount*>& accounts) { return runStartupLoginList(accounts, LoginRunBounds{}); }

bool runStartupLoginList(const std::vector<CTPAccount*>& accounts, const LoginRunBounds& bounds) {
  QKClientProxy* proxy = clientProxy();
  LoginSelection selection(accounts, proxy);
  if (selection.tickedCount() == 0) {
    for (std::size_t row = 0; row < selection.size(); ++row)
      if (std::strcmp(selection.account(row)->id, kPaperAccountId) == 0) selection.toggle(row);
  }
  LoginRun run(proxy, {}, {}, bounds);
  run.setKindsWithoutLibraries(kindsWithoutLibraries(missingInterfaceLibraries()));
  if (!run.start(selection)) return false;
  while (run.running()) platform::ui::PumpMessageTimeout(20);
  run.join();
  const LoginRunOutcome outcome = loginRunOutcome(run.loggedIn(), run.contractsReady(), run.errorList());
  if (outcome.show) TracePrint("[LoginList] %s: %s\n", outcome.title.c_str(), outcome.text.c_str());
  return outcome.endsWithOk;
}

bool runLoginListWindow() {
  const std::string root = appRootDir();
  panes::settings::CUserLoginAccountList list(
      LoginListState::pathUnder(root.empty() ? std::filesystem::current_path() : std::filesystem::path(root)));
  list.setKindsWithoutLibraries(kindsWithoutLibraries(missingInterfaceLibraries()));
  if (!list.createWindow()) return false;
  return list.runModal() == panes::settings::kLoginListOk;
}
