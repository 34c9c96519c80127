// The bar files the local market-data service fills across runs of the paper replay: a file of an
// earlier run is written again from the service's answer alone (deleted when it answers none), one
// written since the replay's latest start takes the later answers merged in, and with the maker's
// service the refresh merges as ever.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/market_data_source.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/replay_bar_files.h"
#include "os_test_dir.h"
#include "paperctp/sample_calendar.h"

using namespace tillerbay;

namespace {

constexpr std::int64_t kMinute = 1797555660;  // a minute of the replay's first day, UTC

// A market-data source answering the bars it is given, from the begin time asked on.
class AnsweringSource final : public MarketDataSource {
public:
    AnsweringSource(bool playedOnly, std::vector<std::int64_t>& answer) : playedOnly_(playedOnly), answer_(answer) {}
    std::string describe() const override { return "test source"; }
    bool servesThePlayedReplayOnly() const override { return playedOnly_; }
    std::optional<KlineBarSeries> fetchKlineBars(const std::string&, int periodCode, std::int64_t begin, int) override {
        KlineBarSeries series;
        series.periodCode = periodCode;
        for (const std::int64_t t : answer_)
            if (t >= begin) series.bars.push_back(KlineBar{t, 1, 1, 1, 1, 1});
        if (series.bars.empty()) return std::nullopt;
        return series;
    }
    bool fetchMarketSnapshots(const std::vector<std::string>&, std::vector<MarketSnapshotRecord>&) override {
        return false;
    }
    bool fetchBacktestTicks(const std::string&, int, int, BacktestTickSet&) override { return false; }

private:
    bool playedOnly_;
    std::vector<std::int64_t>& answer_;
};

class ReplayBarFilesTest : public ::testing::Test {
protected:
    void SetUp() override { KlineDiskCache::instance().setRoot(dir.str()); }
    void TearDown() override {
        paperCTP::clearReplayPosition(this);
        installMarketDataSource(previous_);
    }

    void serve(bool playedOnly) {
        const auto previous = installMarketDataSource(std::make_shared<AnsweringSource>(playedOnly, answer));
        if (!installed_) previous_ = previous;
        installed_ = true;
    }
    // A start of the replay, as the paper replay publishes the files it plays.
    void startReplay() { paperCTP::publishReplayFiles(this, {"day1.csv"}); }
    // The minutes the file holds, none when there is no file.
    std::optional<std::vector<std::int64_t>> fileMinutes() {
        const auto series = KlineDiskCache::instance().loadSeries(rb, 6);
        if (!series) return std::nullopt;
        std::vector<std::int64_t> times;
        for (const KlineBar& b : series->bars) times.push_back(b.time);
        return times;
    }
    // The file as an earlier run of the replay left it.
    void earlierRunLeft(const std::vector<std::int64_t>& minutes) {
        KlineBarSeries series;
        series.periodCode = 6;
        for (const std::int64_t t : minutes) series.bars.push_back(KlineBar{t, 2, 2, 2, 2, 2});
        KlineDiskCache::instance().appendLastRecordToDisk(rb, 6, series);
    }
    void refresh() { refreshReplayBarFile(KlineDiskCache::instance(), rb, 6, false); }

    OsTestDir dir;
    const KlineContractRef rb{"rb2410", 2, 4};
    std::vector<std::int64_t> answer;

private:
    std::shared_ptr<MarketDataSource> previous_;
    bool installed_ = false;
};

const std::int64_t m0 = kMinute, m1 = kMinute + 60, m2 = kMinute + 120, dayTwo = kMinute + 86400;

}  // namespace

TEST_F(ReplayBarFilesTest, TheLocalServiceWritesAFileOfAnEarlierRunAgainAndMergesIntoOneOfItsOwn) {
    serve(true);
    startReplay();
    earlierRunLeft({m0, m1, m2, dayTwo});
    EXPECT_FALSE(isBarFileOfTheReplay(rb, 6));
    const struct Step {
        const char* what;
        bool newStart;
        std::vector<std::int64_t> answer;
        std::optional<std::vector<std::int64_t>> file;
    } steps[] = {
        {"a file of the earlier run: the answer alone", false, {m0}, std::vector<std::int64_t>{m0}},
        {"its own file: the answer merged in", false, {m0, m1}, std::vector<std::int64_t>{m0, m1}},
        {"the replay began again and answers nothing yet: no file", true, {}, std::nullopt},
        {"then its first minute", false, {m0}, std::vector<std::int64_t>{m0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.newStart) startReplay();
        EXPECT_FALSE(s.newStart && isBarFileOfTheReplay(rb, 6)) << "a new start makes every file an earlier run's";
        answer = s.answer;
        refresh();
        EXPECT_EQ(fileMinutes(), s.file);
        EXPECT_TRUE(isBarFileOfTheReplay(rb, 6));
        EXPECT_TRUE(isBarFileOfTheReplay(rb, 8)) << "the minute file serves the 5-minute period too";
        EXPECT_FALSE(isBarFileOfTheReplay(rb, 16)) << "the day file was not written";
    }
}

TEST_F(ReplayBarFilesTest, WithTheMakersServiceTheRefreshMergesIntoWhatTheFileHolds) {
    serve(false);
    startReplay();
    earlierRunLeft({m0, dayTwo});
    answer = {m1, dayTwo + 60};  // asked from five minutes before the file's last bar on
    refresh();
    EXPECT_EQ(fileMinutes(), (std::vector<std::int64_t>{m0, dayTwo, dayTwo + 60}));
    EXPECT_FALSE(isBarFileOfTheReplay(rb, 6)) << "its bars may reach past the replay: a chart cuts them";
}
