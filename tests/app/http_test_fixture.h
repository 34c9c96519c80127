#pragma once
// A scratch folder, a local HTTPS server trusted by the HTTP helpers, and a stop switch the tests
// flip through the helpers' stop probe.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "app/http_client.h"
#include "app/https_test_server.h"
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
