#pragma once
// The paper CTP's replay in the program's process: once its sample day has played out, rows of rb2410
// (and m2409) ticks written into the root's data folder are played through it, each batch to its end.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "broker/md_links.h"
#include "paperctp/qk_paper_md_api.h"
#include "proxy_answers.h"
#include "support/paper_backend_root.h"

namespace program_wiring_test {

class PaperReplayRows {
 public:
  explicit PaperReplayRows(std::filesystem::path root) : root_(std::move(root)) {}

  // The replay of the logged-in paper account, once the sample day has played out.
  bool ready() {
    link_ = marketDataLink(4);
    replay_ = dynamic_cast<paperCTP::QKPaperMdApi*>(link_.get());
    return replay_ != nullptr && finished();
  }
  // One rb2410 tick per price, ten seconds apart from 09:`minute`:`second` of the replay day, the bid
  // one under and the ask one over.
  bool playMinute(int minute, const std::vector<double>& prices, int second = 0) {
    std::string rows;
    for (const double p : prices) {
      char time[32];
      std::snprintf(time, sizeof time, "09:%02d:%02d", minute, second);
      second += 10;
      rows += paper_backend::tickRow(row_++, "rb2410", time, p, p - 1, p + 1);
    }
    return play(rows);
  }
  // One quote of the spread rb2410 - m2409 per pair (rb2410's price first), an m2409 tick then an
  // rb2410 tick of the same time, ten seconds apart as playMinute plays them.
  bool playSpread(int minute, const std::vector<std::pair<double, double>>& quotes, int second = 0) {
    std::string rows;
    for (const auto& [a, b] : quotes) {
      char time[32];
      std::snprintf(time, sizeof time, "09:%02d:%02d", minute, second);
      second += 10;
      rows += paper_backend::tickRow(row_++, "m2409", time, b, b - 1, b + 1);
      rows += paper_backend::tickRow(row_++, "rb2410", time, a, a - 1, a + 1);
    }
    return play(rows);
  }

 private:
  bool play(const std::string& rows) {
    const std::filesystem::path moves = root_ / "data" / "paperctp" / "moves.csv";
    std::ofstream(moves, std::ios::binary) << rows;
    if (replay_ == nullptr || !replay_->setSource(moves.string().c_str(), nullptr)) return false;
    replay_->startReplay();
    return finished();
  }

  bool finished() {
    return until([&] { return replay_->state.load() == paperCTP::QKPaperMdApi::Finished; });
  }

  std::filesystem::path root_;
  std::shared_ptr<QKMdApi> link_;
  paperCTP::QKPaperMdApi* replay_ = nullptr;
  int row_ = 0;
};

}  // namespace program_wiring_test
