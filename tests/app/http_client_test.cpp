#include "app/http_client.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <json/json.h>

#include <thread>

#include "app/http_test_fixture.h"

using test_http::Reply;
using test_http::Request;

namespace {

class HttpClientTest : public HttpTest {};

TEST_F(HttpClientTest, GetReturnsBodyZeroTerminatedAndSendsTheBearerLineOnlyWithAToken) {
    server->route("/a", [](const Request&) { return Reply::text(200, "hello"); });
    HttpBuffer buffer;
    HttpResult r = HttpClient().get(url("/a"), buffer);
    ASSERT_TRUE(r.succeeded()) << r.code;
    EXPECT_EQ(buffer.view(), "hello");
    EXPECT_EQ(buffer.data()[buffer.size()], '\0');

    HttpBuffer second;
    ASSERT_TRUE(HttpClient("tok-1").get(url("/a"), second).succeeded());
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headerCount("authorization"), 0);
    EXPECT_EQ(requests[1].headerCount("authorization"), 1);
    EXPECT_EQ(requests[1].headers.at("authorization"), "Bearer tok-1");
}

TEST_F(HttpClientTest, PostSendsTheBodyAsTextAndAnErrorStatusStillCarriesItsBody) {
    server->route("/p", [](const Request& req) { return Reply::text(500, "{\"echo\":\"" + req.body + "\"}"); });
    HttpBuffer buffer;
    HttpResult r = HttpClient("t").post(url("/p"), "abc", buffer);
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(buffer.view(), "{\"echo\":\"abc\"}");
    const Request sent = server->requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.headers.at("content-type"), "text/plain");
}

TEST_F(HttpClientTest, ACutConnectionIsAFailureAndPostHandsBackAnEmptyBuffer) {
    server->route("/cut", [](const Request&) {
        Reply r = Reply::text(200, std::string(50'000, 'x'));
        r.truncateAfter = 20'000;
        return r;
    });
    HttpBuffer buffer;
    HttpResult r = HttpClient().post(url("/cut"), "q", buffer);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(buffer.empty());
    HttpBuffer got;
    EXPECT_NE(HttpClient().get(url("/cut"), got).code, 0);
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyToHttps) {
    server->route("/to-http", [](const Request&) { return Reply::redirect("http://127.0.0.1:1/x"); });
    server->route("/to-https", [this](const Request&) { return Reply::redirect(url("/final")); });
    server->route("/final", [](const Request&) { return Reply::text(200, "there"); });
    HttpBuffer buffer;
    EXPECT_EQ(HttpClient().get(url("/to-http"), buffer).code, CURLE_UNSUPPORTED_PROTOCOL);
    HttpBuffer ok;
    ASSERT_TRUE(HttpClient().get(url("/to-https"), ok).succeeded());
    EXPECT_EQ(ok.view(), "there");
}

TEST_F(HttpClientTest, ATokenOrASecretIsNeverSentOverPlainHttp) {
    HttpBuffer buffer;
    EXPECT_EQ(HttpClient("secret-token").get("http://127.0.0.1:1/x", buffer).code, kHttpRefusedScheme);
    HttpRequestOptions secret;
    secret.carriesSecret = true;
    EXPECT_EQ(postForm("http://127.0.0.1:1/x", "password=1", secret).result.code, kHttpRefusedScheme);
    Json::Value v;
    EXPECT_EQ(GetBigJson("HTTP://127.0.0.1:1/x", v, "tok"), kHttpRefusedScheme);
}

TEST_F(HttpClientTest, AnUntrustedCertificateIsRefused) {
    server->route("/a", [](const Request&) { return Reply::text(200, "hello"); });
    setHttpCaFile({});  // only the system's authorities: the test certificate is unknown to them
    HttpBuffer buffer;
    EXPECT_NE(HttpClient().get(url("/a"), buffer).code, 0);
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(HttpClientTest, AStopBeforeTheRequestGives42WithoutAConnection) {
    server->route("/a", [](const Request&) { return Reply::text(200, "hello"); });
    g_testStop = true;
    HttpBuffer buffer;
    EXPECT_EQ(HttpClient().get(url("/a"), buffer).code, kHttpAborted);
    EXPECT_EQ(HttpClient().post(url("/a"), "x", buffer).code, kHttpAborted);
    Json::Value v;
    EXPECT_EQ(GetBigJson(url("/a"), v), kHttpAborted);
    EXPECT_EQ(postForm(url("/a"), "x").result.code, kHttpAborted);
    HttpRequestOptions own;
    g_testStop = false;
    own.cancelled = [] { return true; };
    EXPECT_EQ(HttpClient().get(url("/a"), buffer, own).code, kHttpAborted);
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(HttpClientTest, AStopDuringASlowDownloadAbortsItAndPostReturnsAnEmptyBuffer) {
    std::atomic<int> served{0};
    server->route("/slow", [&served](const Request&) {
        ++served;
        Reply r = Reply::text(200, std::string(100'000, 'y'));
        r.sliceBytes = 1000;
        r.slicePauseMs = 100;  // the whole body would take ten seconds
        return r;
    });
    std::atomic<bool> flipped{false};
    std::thread flipper([&] {
        while (served.load() == 0) std::this_thread::yield();
        g_testStop = true;
        flipped = true;
    });
    HttpBuffer buffer;
    HttpResult r = HttpClient().post(url("/slow"), "x", buffer);
    flipper.join();
    EXPECT_TRUE(flipped.load());
    EXPECT_EQ(r.code, kHttpAborted);
    EXPECT_TRUE(buffer.empty());
}

TEST_F(HttpClientTest, AReplyLaterThanTheTotalTimeOutIsATimeOut) {
    server->route("/late", [](const Request&) {
        Reply r = Reply::text(200, "late");
        r.delayMs = 20'000;
        return r;
    });
    HttpRequestOptions quick;
    quick.totalTimeoutMs = 300;
    HttpBuffer buffer;
    EXPECT_EQ(HttpClient().get(url("/late"), buffer, quick).code, CURLE_OPERATION_TIMEDOUT);
}

TEST_F(HttpClientTest, GetBigJsonParsesJsonLeavesNonJsonNullAndKeepsTheValueOnFailure) {
    server->route("/j", [](const Request&) { return Reply::text(200, "{\"version\":1.9}"); });
    server->route("/notjson", [](const Request&) { return Reply::text(200, "<html>"); });
    Json::Value v;
    ASSERT_EQ(GetBigJson(url("/j"), v), 0);
    EXPECT_DOUBLE_EQ(v["version"].asDouble(), 1.9);
    Json::Value n(5);
    EXPECT_EQ(GetBigJson(url("/notjson"), n), 0);
    EXPECT_TRUE(n.isNull());
    Json::Value kept(7);
    EXPECT_NE(GetBigJson(url("/missing"), kept), 0);  // 404
    EXPECT_EQ(kept.asInt(), 7);
}

TEST_F(HttpClientTest, PostFormReturnsTheReplyAndReportsAFailedRequest) {
    server->route("/f", [](const Request& req) {
        return Reply::text(200, req.headers.count("authorization") ? "auth" : "form:" + req.body);
    });
    FormReply ok = postForm(url("/f"), "a=1&b=2");
    EXPECT_TRUE(ok.result.succeeded());
    EXPECT_EQ(ok.text, "form:a=1&b=2");
    EXPECT_EQ(server->requests().at(0).headers.at("content-type"), "application/x-www-form-urlencoded");
    FormReply down = postForm("https://127.0.0.1:1/f", "a=1");
    EXPECT_FALSE(down.result.ok());
    EXPECT_TRUE(down.text.empty());
}

TEST(UrlEncode, EncodesEveryByteButTheUnreservedOnes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a+b@c.com", "a%2Bb%40c.com"},
        {"x y~z", "x%20y~z"},
        {"A-Z_0.9", "A-Z_0.9"},
        {"rb2405&period=day", "rb2405%26period%3Dday"},
        {"\xE4\xB8\xAD", "%E4%B8%AD"},
        {"/?#%", "%2F%3F%23%25"},
    };
    for (const Case& c : cases) EXPECT_EQ(urlEncode(c.in), c.out) << c.in;
}

}  // namespace
