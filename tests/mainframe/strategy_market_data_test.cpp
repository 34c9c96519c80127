// The main frame keeps every client strategy's legs subscribed while it lives: the strategies it finds
// at creation, those a full broadcast brings later, and none once it closes.

#include "frame_fixture.h"

#include <algorithm>
#include <cstring>

#include "contract/frontend_account_list.h"
#include "proxy_test_support.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"

namespace {

using namespace kestrune_frame_test;

constexpr const char* kAccount = "frame-md-acct";

FutureStrategy strategyWithLegs(int64_t id, std::initializer_list<const char*> legs) {
  FutureStrategy s;
  s.id = id;
  std::strcpy(s.account_id, kAccount);
  for (const char* leg : legs) std::strcpy(s.legs[s.leg_count++].contract, leg);
  return s;
}

// The full broadcast of one strategy, cut into the slices the stream carries.
void broadcast(QKClientProxy& proxy, const FutureStrategy& s) {
  std::vector<unsigned char> bytes(sizeof s);
  std::memcpy(bytes.data(), &s, sizeof s);
  const int32_t total = static_cast<int32_t>(bytes.size());
  const int32_t count = (total + kChunkSliceBytes - 1) / kChunkSliceBytes;
  for (int32_t i = 0; i < count; ++i) {
    QKDataChunk c{};
    c.setId = s.id;
    c.chunkIndex = i;
    c.chunkCount = count;
    c.totalBytes = total;
    c.isLast = i == count - 1 ? 1 : 0;
    c.isBroadcast = 1;
    const std::size_t offset = static_cast<std::size_t>(i) * kChunkSliceBytes;
    std::memcpy(c.data, bytes.data() + offset, std::min<std::size_t>(kChunkSliceBytes, bytes.size() - offset));
    proxy.chunkedSets().onStrategyChunk(c);
  }
}

class FrameStrategyMarketData : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    auto t = std::make_unique<proxy_test::FakeCommandTransport>();
    transport_ = t.get();
    proxy_ = std::make_unique<QKClientProxy>(std::move(t), nullptr);
    installClientProxy(proxy_.get());
    savedAccounts_ = std::move(tillerbay::frontendAccountList);
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    auto a = std::make_unique<CTPAccount>();
    std::strcpy(a->id, kAccount);
    a->exchange_type = 3;
    tillerbay::frontendAccountList->push_back(std::move(a));
  }
  void TearDown() override {
    FrameTest::TearDown();
    installClientProxy(nullptr);
    proxy_.reset();
    purgeClientStrategiesOfAccount(kAccount);
    tillerbay::frontendAccountList = std::move(savedAccounts_);
  }
  // The market-data commands sent so far, as "<code> <kind> <contract>".
  std::vector<std::string> mdCommands() {
    std::lock_guard<std::mutex> lock(transport_->mutex);
    std::vector<std::string> out;
    for (const QKCommand& c : transport_->sent)
      if (c.code == 200 || c.code == 201)
        out.push_back(std::to_string(c.code) + " " + std::to_string(c.volume) + " " + c.contract);
    std::sort(out.begin(), out.end());
    return out;
  }

  proxy_test::QueuePoster poster_;
  proxy_test::FakeCommandTransport* transport_ = nullptr;
  std::unique_ptr<QKClientProxy> proxy_;
  std::unique_ptr<tillerbay::FrontendAccountList> savedAccounts_;
};

TEST_F(FrameStrategyMarketData, LegsAreSubscribedFromCreationToClose) {
  storeClientStrategy(9801, std::make_shared<FutureStrategy>(strategyWithLegs(9801, {"fmA", "fmB"})));
  CMainFrame& f = makeFrame();
  EXPECT_EQ(proxy_->strategyMdHandler(), &f);
  EXPECT_EQ(mdCommands(), (std::vector<std::string>{"200 3 fmA", "200 3 fmB"}));

  // A new strategy of a broadcast: only its leg not yet subscribed goes to the back end.
  broadcast(*proxy_, strategyWithLegs(9802, {"fmB", "fmC"}));
  ASSERT_NE(getClientFutureStrategy(9802), nullptr);
  EXPECT_EQ(mdCommands(), (std::vector<std::string>{"200 3 fmA", "200 3 fmB", "200 3 fmC"}));
  EXPECT_EQ(proxy_->ticks().subscriberCount(), 3u);  // one per key for the frame
  EXPECT_EQ(proxy_->ticks().droppedFor(&f, 3, "fmC"), 0);

  SendMessage(f.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(closedRuns, 1);
  EXPECT_FALSE(IsWindow(f.hwnd()));
  EXPECT_EQ(proxy_->ticks().subscriberCount(), 0u);
  EXPECT_EQ(proxy_->strategyMdHandler(), nullptr);
  EXPECT_EQ(mdCommands(), (std::vector<std::string>{"200 3 fmA", "200 3 fmB", "200 3 fmC", "201 3 fmA", "201 3 fmB",
                                                    "201 3 fmC"}));
  // Broadcasts after the close subscribe nothing for the frame.
  broadcast(*proxy_, strategyWithLegs(9803, {"fmD"}));
  EXPECT_EQ(proxy_->ticks().subscriberCount(), 0u);
}

}  // namespace
