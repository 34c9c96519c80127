#pragma once
// Boots the real back end with the PAPERCTP account in a scratch root, as the loopback end-to-end
// tests need it: replay day and contract list copied in, conf/backend.json written, the endpoint file
// kept in the root, fast session and housekeeping timings, the object pools, the bootstrap, the worker
// services that start the replay. Members of extraBackendConfig are added to the file first. The destructor undoes the process-wide settings (the test shuts
// the back end and the loopback down itself, in the order it checks).

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "backend/account_lifecycle.h"
#include "backend/account_login.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_boot_support.h"
#include "backend/backend_config.h"
#include "backend/backend_test_dirs.h"
#include "backend/worker/ctp_account_worker.h"
#include "broker/fixed_object_pools.h"
#include "broker/md_anchor_policy.h"
#include "broker/qk_trader_api.h"
#include "broker/trader_session.h"
#include "core/trace_print.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/qk_paper_md_api.h"
#include "support/paper_backend_root.h"
#include "transport/transport_timings.h"

#ifndef KS_SOURCE_DIR
#error "KS_SOURCE_DIR names the source tree"
#endif

namespace transport_test {

// A one-lot limit buy of rb2410 on SHFE.
inline QKOrderRequest limitBuy(double price) {
  QKOrderRequest r;
  std::memset(&r, 0, sizeof r);
  std::snprintf(r.instrumentId, sizeof r.instrumentId, "rb2410");
  std::snprintf(r.exchangeId, sizeof r.exchangeId, "SHFE");
  r.price = price;
  r.volume = 1;
  return r;
}

// The PAPERCTP account's worker while it runs, else null.
inline CTPAccountWorker* runningPaperWorker() {
  const int slot = accountSlotTable().findAccountSlot(kPaperAccountId);
  return slot < 0 ? nullptr : dynamic_cast<CTPAccountWorker*>(accountSlotTable().worker(slot));
}

class PaperLoopbackBoot {
 public:
  // Call with ASSERT_NO_FATAL_FAILURE; the root's files are in place afterwards.
  void boot() {
    std::filesystem::create_directories(root.path() / "run");
    std::filesystem::permissions(root.path() / "run", std::filesystem::perms::owner_all);
    paper_backend::layOutRoot(root.path(), "loopback-e2e");
    if (extraBackendConfig.isObject()) {
      ASSERT_NO_FATAL_FAILURE(mergeIntoBackendConfig());
    }
    cwd_ = std::make_unique<WorkingDirectory>(root.path());
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = savedRuntime != nullptr;
    keepRuntime_ = savedRuntime ? savedRuntime : "";
    setenv("XDG_RUNTIME_DIR", (root.path() / "run").c_str(), 1);  // the endpoint file stays in the root
    paper_backend::useFastSettings("loopback-e2e-passphrase");
    TransportTimings timings;
    timings.housekeepingTickMs = 20;
    setTransportTimings(timings);
    ASSERT_TRUE(createFixedObjectPools());
    pools_ = true;

    bootstrap((root.path() / "db" / "tamsilk.db").string());
    ASSERT_TRUE(backendBooted());
    installAccountWorkerServices(paper_backend::replayStartServices());
    installCtpAccountWorkerFactory();
  }

  ~PaperLoopbackBoot() {
    if (!cwd_) return;
    installAccountWorkerServices({});
    resetAccountLifecycleForTest();
    resetMdPolicyForTest();
    resetBackendConfigForTest();
    setTransportTimings(TransportTimings{});
    if (hadRuntime_)
      setenv("XDG_RUNTIME_DIR", keepRuntime_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    if (pools_) freeFixedObjectPools();
  }

  TestDir root;
  // Members added to conf/backend.json before the boot reads it.
  Json::Value extraBackendConfig;

 private:
  void mergeIntoBackendConfig() {
    const std::filesystem::path file = root.path() / "conf" / "backend.json";
    Json::Value doc;
    std::string errors;
    {
      std::ifstream in(file, std::ios::binary);
      ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &doc, &errors)) << errors;
    }
    for (const std::string& name : extraBackendConfig.getMemberNames()) doc[name] = extraBackendConfig[name];
    std::ofstream(file, std::ios::binary) << Json::writeString(Json::StreamWriterBuilder(), doc);
  }

  std::unique_ptr<WorkingDirectory> cwd_;
  bool hadRuntime_ = false;
  std::string keepRuntime_;
  bool pools_ = false;
};

}  // namespace transport_test
