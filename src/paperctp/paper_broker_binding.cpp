/*
 * Registers the trader set-up and the replay adapter factory for kind 4, and starts the replay
 * through the link that factory serves. The set-up applies its settings and injects the
 * instruments before it hands out the trader factory.
 */
#include "paperctp/paper_broker_binding.h"

#include "broker/md_links.h"
#include "broker/trader_session.h"
#include "paperctp/paper_config.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_trader_api.h"
#include "paperctp/qk_paper_md_api.h"

namespace paperCTP {

namespace {
CThostFtdcTraderApi* paperFactory(const char* flowPath) { return createPaperTraderApi(flowPath); }
}  // namespace

void installPaperCtp() {
  setPaperTraderSetup([](const CTPAccount&) -> TraderApiFactory {
    // A local account always back-tests, whatever paperctp.config says.
    localRunningMode.store(BACKTEST_MODE);
    const PaperBackendSettings s = paperBackendSettings();
    if (s.initial_balance > 0) setInitialBalance(s.initial_balance);
    QKPaperMdApi::injectInstruments();
    return &paperFactory;
  });
  registerMdAdapterFactory(4, [](int, void*) -> QKMdApi* { return new QKPaperMdApi(); });
}

bool startPaperReplay() {
  const auto link = marketDataLink(4);
  // The cast yields null for an empty link as well as for another adapter type, so both return
  // false.
  auto* replay = dynamic_cast<QKPaperMdApi*>(link.get());
  if (!replay) return false;
  replay->startReplay();
  return true;
}

}  // namespace paperCTP
