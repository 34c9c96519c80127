/*
 * Runs the web client against a local test server: sign-in, the strategy snapshot document, and
 * the sync object that decides when to upload it. Posted jobs go to real threads through a
 * replaceable poster, and a test joins them before it reads what they did. Sign-in yields JSON
 * that a second call turns into the outcome the window shows; an upload needs a token and reports
 * a plain yes or no. The sync object builds its document from a snapshot source, allows one upload
 * at a time and keeps a clearing document waiting behind it.
 */
#include "app/web_service_client.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <json/json.h>

#include "app/http_test_fixture.h"
#include "core/code_page.h"
#include "platform/os/debug_output.h"
#include "shared/strategy_model/future_strategy.h"

using test_http::Reply;
using test_http::Request;

namespace {

// Jobs run on threads of their own, joined by the test.
std::mutex g_jobsMutex;
// Guarded by the mutex above, since a running job may post another one while the test thread
// collects them.
std::vector<std::thread> g_jobs;
bool threadPoster(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(g_jobsMutex);
    g_jobs.emplace_back(std::move(job));
    return true;
}
void joinJobs() {
    for (;;) {
        // The threads are joined outside the lock; a job that posts a follow-up needs the same
        // mutex and would otherwise wait for the joiner for good.
        std::vector<std::thread> batch;
        {
            std::lock_guard<std::mutex> lock(g_jobsMutex);
            batch.swap(g_jobs);
        }
        // Another round is needed until nothing is left, because a job joined in the last round
        // may have added a new one.
        if (batch.empty()) return;
        for (auto& t : batch) t.join();
    }
}

class WebServiceTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        previousPoster_ = setWebJobPoster(threadPoster);
    }
    void TearDown() override {
        // Jobs must end before the poster is put back and the base class takes its server down, as
        // they may still be using both.
        joinJobs();
        setWebJobPoster(previousPoster_);
        ServiceTest::TearDown();
    }

private:
    WebJobPoster previousPoster_ = nullptr;
};

TEST_F(WebServiceTest, SignInSendsTheEncodedFormWithThePasswordDigest) {
    server->route("/api/v1/auth/signin", [](const Request&) {
        return Reply::text(200, "{\"code\":0,\"userId\":\"u7\",\"email\":\"a+b@c.com\",\"userName\":\"张三\","
                                "\"mobile\":\"138\",\"token\":\"T0K\"}");
    });
    const std::string digest = passwordDigest("secret");
    EXPECT_EQ(digest, "5ebe2294ecd0e0f08eab7690d2a6ee69");
    // The address holds a plus, a space, an at sign and a tilde: the first three become %2B, %20
    // and %40, the tilde stays. An unencoded plus would be read as a space in a form.
    const SignInOutcome outcome = interpretSignIn(webSignIn("a+b @c.com~", digest));
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(outcome.userId, "u7");
    EXPECT_EQ(outcome.userName, "张三");
    EXPECT_EQ(outcome.token, "T0K");
    const Request sent = server->requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    // Signing in happens before there is a token, so no authorization header may go out.
    EXPECT_EQ(sent.headerCount("authorization"), 0);
    EXPECT_EQ(sent.body, "email=a%2Bb%20%40c.com~&password=" + digest + "&appType=1");
}

TEST_F(WebServiceTest, TheAuthenticationHostWinsOverTheApiHost) {
    server->route("/auth/api/v1/auth/signin", [](const Request&) { return Reply::text(200, "{\"code\":0,\"userId\":\"u\"}"); });
    // The first entry does not point at the test server, so success shows that the second was
    // used. Its path "/auth" must also be kept in front of the service path, since that is how the
    // route is registered.
    setWebServiceHosts({"https://127.0.0.1:1", server->base() + "/auth", ""});
    EXPECT_TRUE(interpretSignIn(webSignIn("e", "d")).ok);
}

TEST_F(WebServiceTest, SignInRepliesAreReadAsTheWindowShowsThem) {
    struct Case {
        const char* reply;
        bool ok;
        const char* message;
    } cases[] = {
        {"{\"code\":3,\"msg\":\"密码错误\"}", false, "登录失败: 密码错误"},
        {"{\"code\":0}", false, "连接服务器失败!"},
        {"{\"code\":0,\"userId\":\"\"}", false, "连接服务器失败!"},
        {"<html>", false, "连接服务器失败!"},
        {"", false, "连接服务器失败!"},
    };
    for (const Case& c : cases) {
        // The route is set anew for each case, so the handler's reference to the loop's case is
        // replaced before it goes stale. Only the HTML reply comes with status 502; the empty one
        // arrives with 200 and still has to fail.
        server->route("/api/v1/auth/signin", [&](const Request&) { return Reply::text(c.reply[0] == '<' ? 502 : 200, c.reply); });
        const SignInOutcome outcome = interpretSignIn(webSignIn("e", "d"));
        EXPECT_EQ(outcome.ok, c.ok) << c.reply;
        EXPECT_EQ(outcome.message, c.message) << c.reply;
        EXPECT_TRUE(outcome.token.empty());
    }
}

TEST_F(WebServiceTest, APlainHttpBaseIsRefusedForTheSignInAndTheUpload) {
    setWebServiceHosts({"http://127.0.0.1:1", "", ""});
    // A refused request gives a null JSON value.
    EXPECT_TRUE(webSignIn("e", "d").isNull());
    // With a token set, the refusal of the upload can't be put down to being signed out.
    g_testWebToken = "tok";
    EXPECT_FALSE(uploadStrategySnapshot("{}"));
}

TEST_F(WebServiceTest, SignInRunsAsAJobAndAnswersOnTheJobThread) {
    server->route("/api/v1/auth/signin", [](const Request&) {
        Reply r = Reply::text(200, "{\"code\":0,\"userId\":\"u\",\"token\":\"t\"}");
        r.delayMs = 200;
        return r;
    });
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex m;
    std::condition_variable cv;
    std::optional<SignInOutcome> got;
    std::thread::id answeredOn;
    // The callback writes to locals of this test, so the test must not leave before the answer has
    // been stored.
    ASSERT_TRUE(startWebSignIn("e", "d", [&](SignInOutcome o) {
        std::lock_guard<std::mutex> lock(m);
        answeredOn = std::this_thread::get_id();
        got = std::move(o);
        cv.notify_all();
    }));
    std::unique_lock<std::mutex> lock(m);
    // The condition is tested before sleeping, so an answer that came in before the wait began is
    // not missed.
    cv.wait(lock, [&] { return got.has_value(); });
    EXPECT_TRUE(got->ok);
    EXPECT_NE(answeredOn, caller);
}

// A client strategy map of plain records.
class FakeSource : public StrategySnapshotSource {
public:
    std::vector<std::pair<std::string, std::string>> names;
    std::vector<std::shared_ptr<const FutureStrategy>> list;
    std::map<std::int64_t, StrategyProfitSummary> summaries;

    std::vector<std::pair<std::string, std::string>> accountNames() override { return names; }
    std::vector<std::shared_ptr<const FutureStrategy>> strategies() override { return list; }
    std::optional<StrategyProfitSummary> summaryOf(std::int64_t id) override {
        auto it = summaries.find(id);
        if (it == summaries.end()) return std::nullopt;
        return it->second;
    }

    // The leg count is stored as given while at most kStrategyMaxLegs legs are filled in, so a
    // test can hand over a strategy that claims more legs than its array holds. The list shares
    // ownership, which keeps the returned reference valid while the source lives.
    FutureStrategy& add(std::int64_t id, const char* account, std::int32_t status, int legs) {
        auto s = std::make_shared<FutureStrategy>();
        s->id = id;
        std::strcpy(s->account_id, account);
        std::snprintf(s->strategy_name, sizeof s->strategy_name, "s%lld", static_cast<long long>(id));
        s->status = status;
        s->direction = 1;
        s->leg_count = legs;
        for (int i = 0; i < std::min(legs, kStrategyMaxLegs); ++i) {
            std::snprintf(s->legs[i].contract, sizeof s->legs[i].contract, "rb240%d", i);
            s->legs[i].direction = i % 2 == 0 ? 1 : -1;
            s->legs[i].num = i + 1;
        }
        list.push_back(s);
        return *s;
    }
};

TEST(StrategySnapshot, GroupsActiveStrategiesByAccountInTheCompactForm) {
    FakeSource source;
    source.names = {{"A2", "二号"}};
    FutureStrategy& first = source.add(11, "A2", 1, 6);
    first.plan_open_price = 3500.5;
    first.accumulate_quantity = 2;
    first.accumulate_commission = 1.5;
    std::strcpy(first.strategy_name, "\xB2\xE2\xCA\xD4");  // "测试" in GBK
    // Status 5 has no display word and comes out as unknown, yet it counts as active; with no
    // summary for id 12 its profits are 0.0.
    source.add(12, "A1", 5, 0).direction = -1;
    // These four statuses are left out, and account A3 with them, as it has no strategy to show.
    for (int status : {0, 2, 3, 4}) source.add(100 + status, "A3", status, 1);
    source.summaries[11] = {12.5, -3};

    const std::string doc = buildStrategySnapshot(source, "2024-01-09 10:00:00");
    // Accounts are sorted by id although A2 was added first, and A1, having no name, shows its id
    // instead. Strategy 11 claims six legs and four are listed. Its GBK name comes out in UTF-8.
    EXPECT_EQ(doc,
              "{\"accounts\":[{\"accountId\":\"A1\",\"accountName\":\"A1\",\"strategies\":[{\"closeProfit\":0.0,"
              "\"direction\":\"空\",\"fee\":0.0,\"floatProfit\":0.0,\"id\":12,\"legs\":[],\"name\":\"s12\","
              "\"planClosePrice\":0.0,\"planOpenPrice\":0.0,\"position\":0,\"status\":\"未知\"}]},"
              "{\"accountId\":\"A2\",\"accountName\":\"二号\",\"strategies\":[{\"closeProfit\":-3.0,"
              "\"direction\":\"多\",\"fee\":1.5,\"floatProfit\":12.5,\"id\":11,\"legs\":["
              "{\"contract\":\"rb2400\",\"side\":\"买\",\"volume\":1},{\"contract\":\"rb2401\",\"side\":\"卖\",\"volume\":2},"
              "{\"contract\":\"rb2402\",\"side\":\"买\",\"volume\":3},{\"contract\":\"rb2403\",\"side\":\"卖\",\"volume\":4}],"
              "\"name\":\"测试\",\"planClosePrice\":0.0,\"planOpenPrice\":3500.5,\"position\":2,\"status\":\"正常\"}]}],"
              "\"generatedAt\":\"2024-01-09 10:00:00\",\"ver\":1}\n");
    EXPECT_EQ(listActiveClientStrategies(source).size(), 2u);
    Json::Value parsed;
    std::istringstream in(buildStrategySnapshot(source));
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &parsed, nullptr));
    // Without a time argument the document is stamped by the builder, in the same 19-character
    // form as above.
    EXPECT_EQ(parsed["generatedAt"].asString().size(), 19u);
}

TEST_F(WebServiceTest, TheUploadSucceedsOnlyOnAParsedCodeZero) {
    std::string answer;
    server->route("/api/v1/strategy/sync", [&](const Request&) { return Reply::text(200, answer); });
    EXPECT_FALSE(uploadStrategySnapshot("{}"));  // signed out: nothing is sent
    EXPECT_EQ(server->requestCount(), 0u);
    g_testWebToken = "tok";
    // The third reply carries the text of a zero code inside its message and the fifth is not
    // valid JSON; a search for that text would accept them. A code given as a string is refused
    // too.
    struct Case {
        const char* reply;
        bool ok;
    } cases[] = {
        {"{\"code\":0,\"msg\":\"ok\"}", true},
        {"{\"code\": 0}", true},
        {"{\"code\":1,\"msg\":\"\\\"code\\\":0\"}", false},
        {"{\"code\":\"0\"}", false},
        {"[\"code\":0]", false},
        {"", false},
    };
    platform::os::DebugCapture capture;
    for (const Case& c : cases) {
        answer = c.reply;
        EXPECT_EQ(uploadStrategySnapshot("{\"ver\":1}"), c.ok) << c.reply;
    }
    EXPECT_TRUE(capture.contains("clientVer=1.80"));  // failures were logged, without bodies or token
    EXPECT_FALSE(capture.contains("\"ver\":1"));
    EXPECT_FALSE(capture.contains("msg"));
    EXPECT_FALSE(capture.contains("tok"));
    // The signed-out attempt sent nothing, so the first request on record belongs to the first
    // case.
    const Request sent = server->requests().at(0);
    EXPECT_EQ(sent.target, "/api/v1/strategy/sync?clientVer=1.80");
    EXPECT_EQ(sent.headers.at("authorization"), "Bearer tok");
    EXPECT_EQ(sent.headers.at("content-type"), "text/plain");
    EXPECT_EQ(sent.body, "{\"ver\":1}");
}

TEST_F(WebServiceTest, AnUploadWithoutASnapshotSourceIsLoggedAndSendsNothing) {
    server->route("/api/v1/strategy/sync", [](const Request&) { return Reply::text(200, "{\"code\":0}"); });
    StrategySync sync(nullptr);
    platform::os::DebugCapture capture;
    // Called directly, the job runs on this thread, so there is nothing to join.
    sync.strategySyncJob(false);
    EXPECT_TRUE(capture.contains(utf8ToAcpString("[策略同步] 没有策略快照来源")));
    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_FALSE(sync.inFlight());
}

TEST_F(WebServiceTest, TriggersKeepOneUploadInFlightAndQueueTheClearingDocumentBehindIt) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    int arrived = 0;
    server->route("/api/v1/strategy/sync", [&](const Request&) {
        std::unique_lock<std::mutex> lock(m);
        ++arrived;
        cv.notify_all();
        // Holding the first reply back keeps that upload in flight for as long as the triggers
        // below need it.
        cv.wait(lock, [&] { return release; });
        return Reply::text(200, "{\"code\":0}");
    });
    FakeSource source;
    source.add(1, "A1", 1, 1);
    StrategySync sync(&source);

    sync.onTimerTick(1000, true);  // signed out: nothing
    EXPECT_FALSE(sync.inFlight());
    g_testWebToken = "tok";
    sync.onTimerTick(1000, false);  // setting off: nothing
    EXPECT_FALSE(sync.inFlight());
    sync.onTimerTick(1000, true);
    EXPECT_TRUE(sync.inFlight());
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return arrived == 1; });
    }
    sync.onTimerTick(1030, true);  // within 60 s: dropped
    // Sixty seconds after 1000 the interval has passed, so the time moves on although nothing is
    // sent.
    sync.onTimerTick(1060, true);  // in flight: dropped, its time kept
    EXPECT_EQ(sync.lastSyncTime(), 1060);
    sync.onSettingTurnedOff();  // in flight: the clearing document waits behind it
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
        cv.notify_all();
    }
    // The join also covers a job posted by the first one when it finished. The release flag stays
    // set, so later uploads are answered at once.
    joinJobs();
    EXPECT_FALSE(sync.inFlight());
    const auto sent = server->requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].body.find("\"accounts\":[{\"accountId\":\"A1\""), std::string::npos);
    EXPECT_EQ(sent[1].body, "{\"ver\":1,\"accounts\":[]}");

    sync.onSettingTurnedOff();  // idle: sent at once
    joinJobs();
    EXPECT_EQ(server->requests().back().body, "{\"ver\":1,\"accounts\":[]}");
    sync.onSettingTurnedOn(5000);
    // The jobs work on the sync object and the source, both locals of this test, so the last of
    // them has to be joined before the test returns.
    joinJobs();
    EXPECT_EQ(sync.lastSyncTime(), 5000);
    // Four in all: the first snapshot, the clearing document behind it, the one sent while idle,
    // and the snapshot sent on switching on.
    EXPECT_EQ(server->requestCount(), 4u);
    EXPECT_NE(server->requests().back().body.find("\"ver\":1"), std::string::npos);
}

}  // namespace
