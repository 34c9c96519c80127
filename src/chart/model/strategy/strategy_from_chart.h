#pragma once
// A new strategy for the chart's contract, sent to the back end (command 404). UI thread.

#include <cstdint>
#include <memory>

struct CTPAccount;
struct FutureStrategy;
namespace tillerbay {
class ZRContract;
}

namespace chart::model {

// The strategy as sent: the back end's new id is in it (strategy id, sequence, multi-leg contract id
// and every leg's strategy id) when it was taken; a refusal is shown ("新增策略失败 ...") and leaves
// id 0. Null without an account or a contract.
std::shared_ptr<FutureStrategy> makeFutureStrategyForContract(const CTPAccount* account,
                                                              const tillerbay::ZRContract* contract, const char* name,
                                                              int64_t autotradeId);

}  // namespace chart::model
