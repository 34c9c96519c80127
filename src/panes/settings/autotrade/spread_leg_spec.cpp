/*
 * Reads a typed leg of a spread into code and price mode, and rewrites back-end refusals for
 * display. The two functions share no state; refused input is reported by the return value,
 * unknown refusals pass through converted.
 */
#include "panes/settings/autotrade/spread_leg_spec.h"

#include <algorithm>
#include <cctype>

#include "platform/os/code_page.h"

namespace panes::settings {

bool parseSpreadLegSpec(std::string_view text, std::string& code, int32_t& priceMode) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Only the first dot splits. Without one, substr(0, npos) yields the whole text as the code;
  // "au2612.bid.x" leaves the suffix "bid.x", which matches no mode and is refused.
  const std::size_t dot = text.find('.');
  const std::string_view name = text.substr(0, dot);
  if (name.empty() || name.size() > 32) return false;
  if (!std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
    return false;
  int32_t mode = 1;
  if (dot != std::string_view::npos) {
    const std::string_view suffix = text.substr(dot + 1);
    if (suffix.empty() || suffix.size() > 15) return false;
    std::string lowered(suffix);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (lowered == "bid") mode = 1;
    else if (lowered == "ask") mode = 2;
    else if (lowered == "close") mode = 0;
    else return false;
  }
  // The outputs are written only after every check has passed, so a refusal leaves the caller's
  // code and mode as they were.
  code.assign(name);
  priceMode = mode;
  return true;
}

std::string translateSpreadTierError(const std::string& backendText) {
  static const struct {
    const char* phrase;
    const char* shown;
  } kTexts[] = {
      {"can't find autotrade", "找不到该价差做市对象"},
      {"autotrade type mismatch (not spread tier)", "对象类型不是价差做市"},
      {"legs immutable: rebuild object to change leg B", "腿定义不可改, 改腿请重建对象"},
      {"leg B contract empty", "腿B合约为空"},
      {"leg A and leg B must differ", "两腿合约不能相同"},
      {"template combo has no priceMode legs",
       "模板组合未配置取价口径: 在交易菜单的[组合窗口]打开该组合, 点[合约]列头的[取价], 给腿选买1价或卖1价"},
      {"tier count out of range", "挡位数量超出上限"},
      {"leg A metadata not ready", "腿A合约元数据未就绪"},
      {"send_insert_volume must be > 0", "每批量必须大于 0"},
      {"negative param not allowed", "参数不允许为负数"},
      {"tiers invalid", "挡位表非法(同向须递进/买卖不可交叉/上限须>0)"},
      {"has open position", "有持仓的挡不可删除或改方向"},
  };
  // A phrase may stand anywhere in the back end's text, and the first match in table order wins,
  // so a phrase contained in another would have to come after it.
  for (const auto& t : kTexts)
    if (backendText.find(t.phrase) != std::string::npos) return platform::os::utf8ToGbk(t.shown);
  return platform::os::utf8ToGbk(backendText);
}

}  // namespace panes::settings
