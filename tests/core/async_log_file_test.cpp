#include "core/async_log_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core_test_dir.h"
#include "platform/os/thread.h"

namespace {

void waitUntilDrained(const AsyncLogFile& log) {
    while (log.queuedLineCount() != 0) platform::os::yieldThread();
}

}  // namespace

TEST(AsyncLogFile, WritesLinesInOrderAndOpensOnce) {
    CoreTestDir dir;
    const auto path = dir.path() / "a.log";
    auto log = AsyncLogFile::create();
    EXPECT_FALSE(log->isOpen());
    log->printf("ignored while closed %d", 1);
    ASSERT_TRUE(log->open(path.string()));
    EXPECT_FALSE(log->open(path.string()));  // a second open is refused and changes nothing
    log->printf("line %d", 1);
    log->appendLine("line 2");
    log->printf(nullptr);
    log->appendLine(nullptr);
    log->close();
    log->close();  // safe when closed
    EXPECT_EQ(readFileLines(path), (std::vector<std::string>{"line 1", "line 2"}));

    // Append mode: a second run adds to the file.
    ASSERT_TRUE(log->open(path.string()));
    log->appendLine("line 3");
    log->close();
    EXPECT_EQ(readFileLines(path).size(), 3u);
    EXPECT_EQ(log->droppedLineCount(), 0u);
    EXPECT_EQ(log->writeFailureCount(), 0u);
}

TEST(AsyncLogFile, OpenFailsForAnUnwritablePath) {
    CoreTestDir dir;
    auto log = AsyncLogFile::create();
    EXPECT_FALSE(log->open((dir.path() / "missing" / "x.log").string()));
    EXPECT_FALSE(log->isOpen());
    log->close();
}

// A line longer than 767 bytes is cut at a character and marked as cut with "…"; one that fits is
// kept whole. In a log of GBK lines the cut falls between double-byte characters.
TEST(AsyncLogFile, TraderReadsLongLinesCutAtACharacterAndMarked) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string han = "\xE6\x8E\x92";  // 排, three bytes in UTF-8
    const std::string gbkHan = "\xC5\xC5";    // 排 in GBK
    struct Case {
        bool gbk;
        std::string text;
        std::string written;
    };
    const std::vector<Case> cases = {
        {false, std::string(1000, 'x'), std::string(764, 'x') + ellipsis},
        {false, std::string(767, 'y'), std::string(767, 'y')},
        // 255 characters of three bytes and more: 254 of them fit before the mark.
        {false, [&] { std::string t; for (int i = 0; i < 300; ++i) t += han; return t; }(),
         [&] { std::string t; for (int i = 0; i < 254; ++i) t += han; return t + ellipsis; }()},
        {false, "a" + [&] { std::string t; for (int i = 0; i < 300; ++i) t += han; return t; }(),
         "a" + [&] { std::string t; for (int i = 0; i < 254; ++i) t += han; return t + ellipsis; }()},
        // GBK: one ASCII byte ahead moves every boundary by one; the mark is "…" in GBK, written as UTF-8.
        {true, "a" + [&] { std::string t; for (int i = 0; i < 500; ++i) t += gbkHan; return t; }(),
         "a" + [&] { std::string t; for (int i = 0; i < 382; ++i) t += han; return t + ellipsis; }()},
    };
    for (const Case& c : cases) {
        CoreTestDir dir;
        const auto path = dir.path() / "long.log";
        auto log = AsyncLogFile::create();
        ASSERT_TRUE(c.gbk ? log->openGbkAsUtf8(path.string()) : log->open(path.string()));
        log->printf("%s", c.text.c_str());
        log->appendLine(c.text.c_str());
        log->close();
        const auto lines = readFileLines(path);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.written) << c.text.size() << (c.gbk ? " GBK" : "");
        EXPECT_EQ(lines[1], c.written) << c.text.size() << (c.gbk ? " GBK" : "");
    }
}

TEST(AsyncLogFile, FullRingDropsAndCountsWhileTheWriterIsStalled) {
    CoreTestDir dir;
    const auto path = dir.path() / "full.log";
    auto log = AsyncLogFile::create();
    ASSERT_TRUE(log->open(path.string()));
    log->holdWriter();
    for (int i = 0; i < 4096; ++i) log->printf("%d", i);
    EXPECT_EQ(log->droppedLineCount(), 0u);
    EXPECT_EQ(log->queuedLineCount(), 4096u);
    log->printf("%d", 4096);  // the 4097th line finds the ring full
    AsyncLogLine line{};
    EXPECT_FALSE(log->pushLine(line));  // refused at once; pushLine itself does not count
    EXPECT_EQ(log->droppedLineCount(), 1u);

    // Once the writer runs again the ring takes lines again.
    log->releaseWriter();
    waitUntilDrained(*log);
    log->printf("after");
    log->close();
    const auto lines = readFileLines(path);
    ASSERT_EQ(lines.size(), 4097u);
    EXPECT_EQ(lines.front(), "0");
    EXPECT_EQ(lines[4095], "4095");
    EXPECT_EQ(lines.back(), "after");
}

TEST(AsyncLogFile, LinesQueuedBeforeCloseAreAllWritten) {
    CoreTestDir dir;
    const auto path = dir.path() / "close.log";
    auto log = AsyncLogFile::create();
    ASSERT_TRUE(log->open(path.string()));
    log->holdWriter();  // everything is still queued when close starts
    for (int i = 0; i < 1000; ++i) log->printf("queued %d", i);
    log->close();
    EXPECT_EQ(readFileLines(path).size(), 1000u);
}

TEST(AsyncLogFile, ConcurrentProducersLoseNothingButCountedDrops) {
    CoreTestDir dir;
    const auto path = dir.path() / "mt.log";
    auto log = AsyncLogFile::create();
    ASSERT_TRUE(log->open(path.string()));
    constexpr int kThreads = 4, kLines = 3000;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) log->printf("%d:%d", t, i);
        });
    }
    for (auto& p : producers) p.join();
    log->close();
    const auto lines = readFileLines(path);
    // Every line is either in the file exactly once or counted as dropped; each producer's lines
    // keep their order.
    EXPECT_EQ(lines.size() + log->droppedLineCount(), static_cast<std::size_t>(kThreads * kLines));
    std::set<std::string> unique(lines.begin(), lines.end());
    EXPECT_EQ(unique.size(), lines.size());
    std::vector<int> last(kThreads, -1);
    for (const auto& line : lines) {
        const int t = std::stoi(line.substr(0, line.find(':')));
        const int i = std::stoi(line.substr(line.find(':') + 1));
        EXPECT_GT(i, last[static_cast<std::size_t>(t)]);
        last[static_cast<std::size_t>(t)] = i;
    }
}

TEST(AsyncLogFile, ALinePushedWhileTheFileClosesIsWrittenOrRefused) {
    CoreTestDir dir;
    const auto path = dir.path() / "closing.log";
    auto log = AsyncLogFile::create();
    ASSERT_TRUE(log->open(path.string()));
    std::atomic<bool> closed{false};
    std::atomic<bool> started{false};
    std::uint64_t accepted = 0;
    std::thread producer([&] {
        AsyncLogLine line{};
        line.length = 1;
        line.text[0] = 'p';
        // Pushes before, while and after the close: a thousand more once the close has returned.
        for (int after = 0; after < 1000;) {
            if (log->pushLine(line)) ++accepted;
            started = true;
            if (closed.load()) ++after;
        }
    });
    while (!started.load()) std::this_thread::yield();
    log->close();
    closed = true;
    producer.join();
    EXPECT_EQ(readFileLines(path).size(), accepted) << "every accepted line is in the file";
    EXPECT_EQ(log->queuedLineCount(), 0u) << "no line waits in the ring of a closed file";
}
