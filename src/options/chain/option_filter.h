#pragma once
// The option filter of the option-chain builders: the options written on one listed underlying, as
// resolved descriptors in ascending strike order.

#include <memory>
#include <vector>

#include "contract/zr_contract.h"

namespace options {

// Options of exchange kind `exchangeKind` and side `callOrPut` (1 call, -1 put) written on the
// underlying, placeholders excluded. For exchange kinds 0, 1, 2 and 4 the option's underlying text
// (with its series marker) is matched against the underlying's chain key; for kind 3 (stock options)
// the underlying text against the underlying's product code and the delivery month against the chain
// key read as a number. Other kinds give none.
std::vector<std::unique_ptr<tillerbay::ZRContract>> optionChainFilter(int exchangeKind,
                                                                      const tillerbay::ZRContract& underlying,
                                                                      int callOrPut);

}  // namespace options
