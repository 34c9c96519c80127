// A pane in front of the real back end on the paper CTP, in one process: the paper account's login
// and logout come through the loopback stream and the client proxy into the pane as 0xA16.

#include "pane_base_fixture.h"

#include <chrono>
#include <thread>

#include "backend/account_lifecycle.h"
#include "backend/account_login.h"
#include "backend/backend_bootstrap.h"
#include "loopback_proxy.h"
#include "proxy_test_support.h"
#include "transport/paper_loopback_boot.h"
#include "transport/transport_factory.h"

namespace kestrune_docking_test {

namespace {

using namespace std::chrono_literals;

QKResponse paperAccountCommand(QKClientProxy& proxy, uint16_t code) {
    QKCommand c = proxy_test::blankCommand(code);
    std::snprintf(c.accountId, sizeof c.accountId, "%s", kPaperAccountId);
    auto future = proxy.submit(c);
    QKResponse r;
    std::thread waiter([&] { r = QKClientProxy::await_response_for_code(future, code); });  // not on the UI thread
    waiter.join();
    return r;
}

}  // namespace

TEST_F(PaneBaseTest, DockingMendThePaperAccountsLoginAndLogoutReachAPane) {
    TestPane* p = pane(1050);
    ASSERT_NE(p, nullptr);
    {
        transport_test::PaperLoopbackBoot paper;
        ASSERT_NO_FATAL_FAILURE(paper.boot());
        auto proxy = proxy_test::installLoopbackProxy(29483, 29484);
        ASSERT_TRUE(proxy) << "the loopback clients connected";
        // A pane made while the proxy stands subscribes its window to the account pushes.
        TestPane* watching = pane(1051);
        ASSERT_NE(watching, nullptr);
        const uint64_t rev = watching->stateRevision();

        EXPECT_EQ(paperAccountCommand(*proxy, 120).result, 0);
        ASSERT_TRUE(uit::PumpUntil([] { return getAccountRunState(kPaperAccountId) == 2; }, 20000));
        joinFinishedLoginThreadsForTest();
        EXPECT_TRUE(uit::PumpUntil([&] { return watching->stateRevision() >= rev + 1; }, 10000)) << "the login";
        const uint64_t loggedIn = watching->stateRevision();
        EXPECT_GE(watching->dataChanged, 1);

        EXPECT_EQ(paperAccountCommand(*proxy, 121).result, 0);
        EXPECT_TRUE(uit::PumpUntil([&] { return watching->stateRevision() > loggedIn; }, 10000)) << "the logout";
        EXPECT_EQ(p->dataChanged, 0);  // made before the proxy: it watches nothing

        DestroyWindow(watching->hwnd());
        backendShutdown();
        TransportFactory::shutdownLoopback();
        proxy_test::uninstallLoopbackProxy();
        proxy.reset();
    }
    DestroyWindow(p->hwnd());
}

}  // namespace kestrune_docking_test
