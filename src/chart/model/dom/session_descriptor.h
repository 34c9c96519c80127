#pragma once
// The trading-session bounds of a contract's product, read from the client proxy's product list, and
// whether its account trades on the openctp simulation front (whose ticks are never filtered).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FrontendProductData;

namespace tillerbay {
class ZRContract;
}

namespace chart::model {

struct SessionDescriptor {
  bool isCffex = false;
  int32_t dayCloseHhmm = -1;    // -1: unknown
  int32_t nightCloseHhmm = -1;  // -1: unknown
  int32_t tzOffsetSeconds = 28800;
  bool isOpenctpSim = false;
  bool productFound = false;
};

// The leading letters (at most 32) of the contract's code, or of its first leg's for a combination.
std::string productCodeOf(const tillerbay::ZRContract& contract);

// The descriptor from a product list and whether the contract's account is on the openctp front.
SessionDescriptor sessionDescriptorFrom(const tillerbay::ZRContract* contract,
                                        const std::vector<std::shared_ptr<const FrontendProductData>>& products,
                                        bool openctpAccount);

// The same from the process's client proxy (no products and no openctp account without one).
SessionDescriptor readSessionDescriptor(const tillerbay::ZRContract* contract);

}  // namespace chart::model
