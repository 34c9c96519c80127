#pragma once
// The paper CTP's replay in the program's process: once its sample day has played out, rows of rb2410
// ticks written into the root's data folder are played through it, each batch to its end.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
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
    const std::filesystem::path moves = root_ / "data" / "paperctp" / "moves.csv";
    std::ofstream(moves, std::ios::binary) << rows;
    if (replay_ == nullptr || !replay_->setSource(moves.string().c_str(), nullptr)) return false;
    replay_->startReplay();
    return finished();
  }

 private:
  bool finished() {
    return until([&] { return replay_->state.load() == paperCTP::QKPaperMdApi::Finished; });
  }

  std::filesystem::path root_;
  std::shared_ptr<QKMdApi> link_;
  paperCTP::QKPaperMdApi* replay_ = nullptr;
  int row_ = 0;
};

}  // namespace program_wiring_test
