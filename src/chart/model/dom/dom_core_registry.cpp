/*
 * Hands out one shared core per contract code and limits how many unused ones stay alive. The map
 * holds one reference to each core, so a use count of 1 means no chart has it; each acquire stamps
 * its entry from a counter, which gives the order of release.
 */
#include "chart/model/dom/dom_core_registry.h"

#include <algorithm>
#include <vector>

#include "chart/model/dom/ctp_dom_core.h"
#include "contract/zr_contract.h"

namespace chart::model {

DomCoreRegistry& DomCoreRegistry::instance() {
  static DomCoreRegistry registry;
  return registry;
}

std::string DomCoreRegistry::codeOf(const tillerbay::ZRContract& contract) {
  return contract.isMultiLeg ? contract.GUID : contract.contract;
}

std::shared_ptr<CTPDomCore> DomCoreRegistry::find(const std::string& code) const {
  const auto it = cores_.find(code);
  return it == cores_.end() ? nullptr : it->second.core;
}

std::shared_ptr<CTPDomCore> DomCoreRegistry::acquire(const tillerbay::ZRContract* contract) {
  if (contract == nullptr) return nullptr;
  Entry& entry = cores_[codeOf(*contract)];
  entry.lastUse = ++useClock_;
  if (!entry.core) {
    entry.core = std::allocate_shared<CTPDomCore>(std::allocator<CTPDomCore>{}, contract);
    entry.core->subscribeTicks();
  }
  // This local reference raises the count to at least 2, which keeps the core being returned out
  // of the idle sweep.
  std::shared_ptr<CTPDomCore> core = entry.core;
  releaseIdleBeyondLimit();
  return core;
}

void DomCoreRegistry::releaseIdleBeyondLimit() {
  std::vector<std::map<std::string, Entry>::iterator> idle;
  for (auto it = cores_.begin(); it != cores_.end(); ++it)
    if (it->second.core.use_count() == 1) idle.push_back(it);
  if (idle.size() <= kMaxIdleDomCores) return;
  std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a->second.lastUse < b->second.lastUse; });
  // With 66 idle cores the two oldest go. Erasing from a map leaves the other iterators valid.
  for (std::size_t k = 0; k + kMaxIdleDomCores < idle.size(); ++k) cores_.erase(idle[k]);
}

void DomCoreRegistry::releaseAll() { cores_.clear(); }

}  // namespace chart::model
