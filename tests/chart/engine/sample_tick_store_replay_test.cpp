// The sample store behind the local market-data service, following the paper CTP's own replay line by
// line: a day file whose times do not rise line by line (an underlying's option quotes at .500 before
// another future's line at .000 of the same second), played in step mode. After every line played the
// store holds exactly the lines played, no fewer (a snapshot of the option is not a tick behind) and
// no more, and it reads the file once: a later line of an earlier time is no step back of the replay.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart/engine/series/sample_tick_store.h"
#include "core/code_page.h"
#include "os_test_dir.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/qk_paper_md_api.h"
#include "platform/os/debug_output.h"
#include "support/poll_for.h"

namespace {

struct Line {
    const char* code;
    const char* time;
    int ms;
    double last;
};

// A line of the 40-column replay format: last, volume, one level of ask and bid.
std::string tickLine(const Line& l) {
    std::vector<std::string> c(40, "0");
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", l.last);
    c[1] = l.code;
    c[3] = "20240610";
    c[4] = l.time;
    c[5] = std::to_string(l.ms);
    c[6] = b;
    c[7] = "5";
    std::snprintf(b, sizeof b, "%.1f", l.last + 1);
    c[13] = b;
    c[18] = "4";
    std::snprintf(b, sizeof b, "%.1f", l.last - 1);
    c[23] = b;
    c[28] = "3";
    std::string out;
    for (std::size_t i = 0; i < c.size(); ++i) out += (i ? "," : "") + c[i];
    return out;
}

class TraderWeekSampleTicks : public ::testing::Test {
protected:
    void SetUp() override { paperCTP::resetPaperProcessState(); }
    void TearDown() override { paperCTP::resetPaperProcessState(); }
    OsTestDir dir;
};

TEST_F(TraderWeekSampleTicks, TheStoreHoldsEveryLinePlayedAndNoneAheadAndReadsTheDayOnce) {
    // Two seconds of the sample's play order: each future's line, its options' quotes half a second on,
    // then the next future's line of the same second.
    const std::vector<Line> lines = {
        {"rb2702", "09:00:00", 0, 3500},        {"rb2702C3500", "09:00:00", 500, 101},
        {"rb2702P3500", "09:00:00", 500, 95},   {"cu2702", "09:00:00", 0, 78500},
        {"rb2702", "09:00:01", 0, 3501},        {"cu2702", "09:00:01", 0, 78510},
        {"rb2702C3500", "09:00:06", 500, 102},  {"cu2702", "09:00:06", 0, 78520},
    };
    const std::string path = (dir.path() / "ticks_20240610.csv").string();
    {
        std::ofstream out(path, std::ios::binary);
        for (const Line& l : lines) out << tickLine(l) << "\n";
    }
    // No manifest: the store reads the files the replay plays.
    tillerbay::SampleTickStore store((dir.path() / "none").string());
    platform::os::DebugCapture traces;
    paperCTP::QKPaperMdApi md;
    ASSERT_TRUE(md.setSource(path.c_str(), nullptr));
    md.setSpeed(100000);
    md.setStepMode(true);
    md.startReplay();
    const std::vector<std::string> codes = {"rb2702", "rb2702C3500", "rb2702P3500", "cu2702"};
    for (std::size_t played = 1; played <= lines.size(); ++played) {
        ASSERT_TRUE(pollFor([&] { return md.state.load() == paperCTP::QKPaperMdApi::Paused; })) << played;
        ASSERT_EQ(md.linesPlayed.load(), static_cast<std::int64_t>(played));
        std::size_t held = 0;
        for (const std::string& code : codes) held += store.playedTicks(code).size();
        EXPECT_EQ(held, played) << "the lines played, no more and no fewer, after line " << played;
        // Each contract's snapshot is its latest played line.
        const std::vector<tillerbay::SampleQuote> quotes = store.latestQuotes(codes);
        for (const std::string& code : codes) {
            const Line* latest = nullptr;
            for (std::size_t i = 0; i < played; ++i)
                if (code == lines[i].code) latest = &lines[i];
            const tillerbay::SampleQuote* quote = nullptr;
            for (const auto& q : quotes)
                if (code == q.tick.InstrumentID) quote = &q;
            if (latest == nullptr) {
                EXPECT_EQ(quote, nullptr) << code << " is not played yet after line " << played;
                continue;
            }
            ASSERT_NE(quote, nullptr) << code << " after line " << played;
            EXPECT_DOUBLE_EQ(quote->tick.LastPrice, latest->last) << code << " after line " << played;
            EXPECT_STREQ(quote->tick.UpdateTime, latest->time) << code << " after line " << played;
        }
        md.startReplay();
    }
    ASSERT_TRUE(pollFor([&] { return md.state.load() == paperCTP::QKPaperMdApi::Finished; }));
    EXPECT_EQ(store.playedTicks("cu2702").size(), 3u);
    // The day was read once, as one replay: its start is traced once.
    std::size_t reads = 0;
    const std::string start = utf8ToAcp("首个回放日");
    for (const std::string& text : traces.texts())
        if (text.find(start) != std::string::npos) ++reads;
    EXPECT_EQ(reads, 1u) << traces.joined();
}

}  // namespace
