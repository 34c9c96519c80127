// The intraday tick cores in the workstation as the program wires it: fed by the paper CTP's replay,
// shared across charts of a contract, released by the staged shut-down while the proxy still stands.

#include <memory>
#include <mutex>
#include <shared_mutex>

#include "chart/model/dom/ctp_dom_core.h"
#include "chart/model/dom/dom_core_registry.h"
#include "contract/zr_contract.h"
#include "program_fixture.h"
#include "transport/proxy/client_proxy.h"

namespace program_wiring_test {
namespace {

using chart::model::CTPDomCore;
using chart::model::DomCoreRegistry;

int32_t queued(const CTPDomCore& core) {
  std::shared_lock<std::shared_mutex> guard(core.tickRing()->lock);
  return core.tickRing()->count;
}

TEST_F(ProgramWiringTest, IntradayCoreOfAContractIsFedSharedAndReleasedBeforeTheProxyGoes) {
  // The replay paced at ten times its speed: its five minutes of rb2410 still run when the chart comes.
  root_.write("conf/backend.json",
              R"({"node_id": "wiring-test", "paperctp": {"enable": true, "tick_csv": "data/paperctp/ticks_20240610.csv", "speed_x100": 1000, "reset_on_login": true, "initial_balance": 1000000}})");
  ASSERT_TRUE(start());
  tillerbay::ZRContract rb("rb2410", tillerbay::kContractFuture);
  rb.exchange_type = 4;
  const std::size_t subscribersBefore = clientProxy()->ticks().subscriberCount();
  std::shared_ptr<CTPDomCore> core = DomCoreRegistry::instance().acquire(&rb);
  ASSERT_TRUE(core);
  EXPECT_GT(clientProxy()->ticks().subscriberCount(), subscribersBefore);
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return queued(*core) > 0; }, 30000));
  {
    std::shared_lock<std::shared_mutex> guard(core->tickRing()->lock);
    EXPECT_STREQ(core->tickRing()->ring[static_cast<size_t>(core->tickRing()->head)]->marketData.instrumentId, "rb2410");
  }

  const CTPDomCore* kept = core.get();
  const int32_t seen = queued(*core);
  core.reset();  // the chart leaves the contract
  std::shared_ptr<CTPDomCore> again = DomCoreRegistry::instance().acquire(&rb);
  EXPECT_EQ(again.get(), kept);
  EXPECT_GE(queued(*again), seen);
  again.reset();

  stop();
  EXPECT_EQ(DomCoreRegistry::instance().size(), 0u);
}

}  // namespace
}  // namespace program_wiring_test
