#include "app/file_downloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/http_test_fixture.h"

using test_http::Reply;
using test_http::Request;

namespace {

class FileDownloaderTest : public HttpTest {
protected:
    std::string target() const { return dir.str() + "/libthosttraderapi.so"; }
    void writeOld() const { std::ofstream(target(), std::ios::binary) << "old"; }
    bool noPartial() const { return !std::filesystem::exists(target() + ".part"); }
};

TEST_F(FileDownloaderTest, AWholeBodyReplacesTheFileAndReportsEachPercentOnce) {
    const std::string body(10'000, 'z');
    server->route("/lib", [&](const Request&) { return Reply::text(200, body); });
    writeOld();
    std::vector<int> percents;
    EXPECT_EQ(downloadToFile(target(), url("/lib"), [&](int p) { percents.push_back(p); }), kDownloadOk);
    EXPECT_EQ(readFileText(target()), body);
    EXPECT_EQ(percents, (std::vector<int>{40, 81, 100}));
    EXPECT_TRUE(noPartial());
}

TEST_F(FileDownloaderTest, AReplyWithoutLengthStillDownloadsWithoutProgress) {
    server->route("/lib", [](const Request&) {
        Reply r = Reply::text(200, std::string(9000, 'q'));
        r.sendContentLength = false;
        return r;
    });
    int reports = 0;
    EXPECT_EQ(downloadToFile(target(), url("/lib"), [&](int) { ++reports; }), kDownloadOk);
    EXPECT_EQ(readFileText(target()).size(), 9000u);
    EXPECT_EQ(reports, 0);
}

TEST_F(FileDownloaderTest, FailuresKeepTheOldFileAndLeaveNoPartialOne) {
    server->route("/cut", [](const Request&) {
        Reply r = Reply::text(200, std::string(50'000, 'c'));
        r.truncateAfter = 30'000;
        return r;
    });
    server->route("/to-http", [](const Request&) { return Reply::redirect("http://127.0.0.1:1/lib"); });
    struct Case {
        std::string url;
        int result;
    } cases[] = {
        {url("/missing"), kDownloadHttpStatus},
        {url("/cut"), kDownloadBroken},
        {url("/to-http"), kDownloadNotHttps},
        {"http://127.0.0.1:1/lib", kDownloadNotHttps},
        {"https://127.0.0.1:1/lib", kDownloadNoConnection},
        {"", kDownloadEmptyUrl},
    };
    for (const Case& c : cases) {
        writeOld();
        EXPECT_EQ(downloadToFile(target(), c.url), c.result) << c.url;
        EXPECT_EQ(readFileText(target()), "old") << c.url;
        EXPECT_TRUE(noPartial()) << c.url;
    }
    EXPECT_EQ(downloadToFile("", url("/missing")), kDownloadEmptyPath);
    std::filesystem::remove(target());
    EXPECT_EQ(downloadToFile(target(), url("/missing")), kDownloadHttpStatus);
    EXPECT_FALSE(std::filesystem::exists(target()));  // a 404 creates no file
}

TEST_F(FileDownloaderTest, AnUntrustedServerIsNoConnection) {
    server->route("/lib", [](const Request&) { return Reply::text(200, "x"); });
    setHttpCaFile({});
    EXPECT_EQ(downloadToFile(target(), url("/lib")), kDownloadNoConnection);
}

TEST_F(FileDownloaderTest, ShutDownDuringTheTransferStopsItAndDeletesThePartialFile) {
    server->route("/slow", [](const Request&) {
        Reply r = Reply::text(200, std::string(100'000, 's'));
        r.sliceBytes = 5000;
        r.slicePauseMs = 200;
        return r;
    });
    writeOld();
    int result = 0;
    std::thread worker([&] {
        result = downloadToFile(target(), url("/slow"), [](int percent) {
            if (percent >= 5) g_testStop = true;  // shut-down begins once a part has arrived
        });
    });
    worker.join();
    EXPECT_EQ(result, kDownloadBadUrlOrStopped);
    EXPECT_EQ(readFileText(target()), "old");
    EXPECT_TRUE(noPartial());
}

}  // namespace
