#pragma once
// The process's intraday tick cores by contract code (a combination's GUID, else the contract code).
// A chart that switches to a contract gets its core here, created and subscribed to the contract's
// ticks on first use, so every chart of a contract shares one core and a chart that comes back finds
// the ticks collected meanwhile. A core no chart holds is kept while it is among the 64 most recently
// used idle ones; beyond that the least recently used is released with its subscription. The staged
// shut-down releases every core before the client proxy is deleted. UI thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tillerbay {
class ZRContract;
}

namespace chart::model {

class CTPDomCore;

inline constexpr std::size_t kMaxIdleDomCores = 64;

class DomCoreRegistry {
 public:
  static DomCoreRegistry& instance();

  // The contract's core, created and subscribed when there is none; null for a null contract.
  std::shared_ptr<CTPDomCore> acquire(const tillerbay::ZRContract* contract);
  // The registered core of a code, or null.
  std::shared_ptr<CTPDomCore> find(const std::string& code) const;
  std::size_t size() const { return cores_.size(); }
  // Drops every core (a chart still holding one keeps it until it lets go).
  void releaseAll();

  static std::string codeOf(const tillerbay::ZRContract& contract);

 private:
  struct Entry {
    std::shared_ptr<CTPDomCore> core;
    uint64_t lastUse = 0;
  };
  void releaseIdleBeyondLimit();

  std::map<std::string, Entry> cores_;
  uint64_t useClock_ = 0;
};

}  // namespace chart::model
