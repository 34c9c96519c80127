#pragma once
// A scratch folder, a local HTTPS server trusted by the HTTP helpers, and a stop switch the tests
// flip through the helpers' stop probe.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "app/http_client.h"
#include "app/https_test_server.h"
#include "app/web_service_context.h"
#include "backend/backend_bootstrap.h"
#include "platform/os/os_test_dir.h"

inline std::atomic<bool> g_testStop{false};

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_testStop = false;
        previousProbe_ = setHttpStopProbe([] { return g_testStop.load(); });
        server = std::make_unique<test_http::HttpsTestServer>(dir.str());
        setHttpCaFile(server->caFile());
    }
    void TearDown() override {
        g_testStop = false;
        server->stop();
        setHttpCaFile({});
        setHttpStopProbe(previousProbe_);
    }
    std::string url(const std::string& path) const { return server->base() + path; }

    OsTestDir dir;
    std::unique_ptr<test_http::HttpsTestServer> server;

private:
    HttpStopProbe previousProbe_ = nullptr;
};

// The service bases point at the test server (the API base; `hosts` may change them) and the web
// token is whatever the test puts into g_testWebToken.
inline std::string g_testWebToken;

class ServiceTest : public HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        savedHosts_ = webServiceHosts();
        setWebServiceHosts({server->base(), "", ""});
        g_testWebToken.clear();
        previousSource_ = setWebTokenSource([] { return g_testWebToken; });
    }
    void TearDown() override {
        setWebTokenSource(previousSource_);
        setWebServiceHosts(savedHosts_);
        HttpTest::TearDown();
    }

private:
    WebServiceHosts savedHosts_;
    WebTokenSource previousSource_ = nullptr;
};
