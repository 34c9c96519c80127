// A trader's week on the paper CTP, the chart's indicators: a system formula with a Chinese name
// picked from the toolbar's "公式" list is added to the chart, as one with a Latin name is.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "session_driver.h"

namespace first_day_test {
namespace {

class TraderWeekIndicators : public SessionDriver {};

TEST_F(TraderWeekIndicators, AFormulaWithAChineseNameIsAddedFromThePicker) {
  ASSERT_TRUE(openSession()) << failure();
  chartFrame();
  platform::ui::UpdateWindow(chart_->hwnd());
  click(chart_->hwnd(), centreOf(chart_->hwnd(), chart_->chartView()->toolbarItemRects[3]));
  ui::controls::CPopupIndicatorSelectWnd* picker = nullptr;
  ASSERT_TRUE(uit::PumpUntil([&] {
    picker = topWindow<ui::controls::CPopupIndicatorSelectWnd>();
    return picker != nullptr && !picker->loading && picker->rowCount() > 0;
  }, 30000)) << "the toolbar's 公式 opened no picker listing formulas";
  platform::ui::UpdateWindow(picker->hwnd());
  // The first row shown whose name is not plain ASCII (its GBK bytes have the high bit).
  int32_t row = -1;
  std::string name;
  for (int32_t j = 0; j < std::min(picker->rowCount(), picker->visibleRows) && row < 0; ++j) {
    const ui::controls::FormulaPickItem* item = picker->row(picker->scroll + j);
    if (item != nullptr && !item->alreadyUsed &&
        std::any_of(item->name.begin(), item->name.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; })) {
      row = j;
      name = item->name;
    }
  }
  ASSERT_GE(row, 0) << "the sample's formulas shown have no Chinese name";
  const platform::ui::RECT& list = picker->listRect;
  click(picker->hwnd(), toScreen(picker->hwnd(), list.left + 10, list.top + row * picker->rowHeight + picker->rowHeight / 2));
  ASSERT_TRUE(uit::PumpUntil([] { return topWindow<ui::controls::CPopupIndicatorSelectWnd>() == nullptr; }, 10000));
  const auto* model = chart_->chartModel();
  const auto shows = [&] {
    const auto& a = model->primaryIndicatorNames;
    const auto& b = model->secondaryIndicatorNames;
    return std::find(a.begin(), a.end(), name) != a.end() || std::find(b.begin(), b.end(), name) != b.end();
  };
  EXPECT_TRUE(uit::PumpUntil(shows, 10000)) << platform::os::gbkToUtf8(name) << " is not on the chart" << shownQuestion();
  EXPECT_EQ(topWindow<ui::controls::CPopupConfirmWnd>(), nullptr) << shownQuestion();
}

}  // namespace
}  // namespace first_day_test
