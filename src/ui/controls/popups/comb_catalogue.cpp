/*
 * Joins a local table of display data to the strategy engine's type table by id and serves the
 * result as lists that are built once. On the first call combTypes() runs buildTypes, which walks
 * the local rows in order, looks up each id in the engine, cuts the leg templates with legsOf and
 * turns the UTF-8 texts into GBK. The results sit in function-local statics that are not changed
 * afterwards, so references and pointers into them stay valid for callers that keep them. Whether
 * a type can be chosen follows from its templates: a type whose templates are empty is listed but
 * not selectable.
 */
#include "ui/controls/popups/comb_catalogue.h"

#include <string>

#include "platform/os/code_page.h"
#include "strategy/option_comb_types.h"

namespace ui::controls {

namespace {

// What the catalogue adds to a type of the strategy engine's table, in display order: group, hidden,
// not for stock options, the strike offsets of the primary and stock-option legs (leg order of the
// engine's patterns), the payoff outline, the description and the leg text (empty: made from the legs).
struct Own {
  // The key into the engine's table. A row whose id the engine does not know is dropped by
  // buildTypes.
  int32_t id;
  // An index into the list of combGroups(), 0 to 8. The picker gathers types by this value, so
  // rows of one group need not be adjacent, but their relative order is the order shown.
  int32_t group;
  // Hidden rows get no leg templates, so they need a legText of their own: there are no legs to
  // make one from.
  bool hidden;
  bool notForStockOptions;
  // Counted in strike steps from the at-the-money strike, one entry per leg, with an entry for an
  // underlying leg too. In type 21, {0, 2} gives the first leg 0 and the second leg two steps up.
  std::vector<int8_t> offsets;
  // Empty means that there is no separate stock-option template; isCombTypeSelectable then goes by
  // the primary one.
  std::vector<int8_t> stockOffsets;
  // Points from left to right, both values 0 to 1, with v = 1 at the top of the drawing. {0, .38},
  // {.45, .38}, {1, .88} is a flat stretch up to 45% of the width and then a rise.
  std::vector<std::pair<float, float>> payoff;
  const char* description;  // UTF-8
  // Use "" for none, not null: buildTypes reads the first character without a check.
  const char* legText;      // UTF-8
};

using P = std::vector<std::pair<float, float>>;

// The row order is the display order and is independent of the ids. A new row needs an id from the
// engine's table, a group below 9 and, unless it is hidden, as many offsets as the engine's
// pattern has legs.
const std::vector<Own>& ownFields() {
  static const std::vector<Own> own{
      {12, 0, false, false, {0}, {}, P{{0, .38f}, {.45f, .38f}, {1, .88f}},
       "买入认购期权, 支付权利金获得标的上涨收益权。适合强烈看涨; 最大亏损以权利金为限, 上涨盈利不封顶。", "买入1手认购"},
      {0, 0, false, false, {0, 2}, {}, P{{0, .3f}, {.35f, .3f}, {.65f, .72f}, {1, .72f}},
       "买入低行权价认购、卖出高行权价认购, 以卖出的权利金降低成本。温和看涨; 盈亏两端封顶。", ""},
      {14, 0, false, false, {0, -2}, {}, P{{0, .3f}, {.35f, .3f}, {.65f, .72f}, {1, .72f}},
       "卖出高行权价认沽、买入低行权价认沽, 先收权利金。温和看涨, 标的不跌破高行权价即获利; 风险封顶。", ""},
      {10, 0, false, false, {0, 0}, {}, P{{0, .1f}, {1, .9f}},
       "同一行权价买购卖沽, 盈亏与持有期货多头相同, 资金占用更灵活。", ""},
      {16, 0, false, false, {2, -2}, {}, P{{0, .28f}, {.35f, .5f}, {.65f, .5f}, {1, .76f}},
       "买入虚值认购、卖出虚值认沽, 以卖沽权利金支付买购成本。看涨且愿意在低位接货。", ""},
      {13, 1, false, false, {0}, {}, P{{0, .88f}, {.55f, .38f}, {1, .38f}},
       "买入认沽期权, 支付权利金获得标的下跌收益权。适合强烈看跌; 最大亏损以权利金为限。", "买入1手认沽"},
      {1, 1, false, false, {0, -2}, {}, P{{0, .72f}, {.35f, .72f}, {.65f, .3f}, {1, .3f}},
       "买入高行权价认沽、卖出低行权价认沽, 降低看跌成本。温和看跌; 盈亏两端封顶。", ""},
      {15, 1, false, false, {0, 2}, {}, P{{0, .72f}, {.35f, .72f}, {.65f, .3f}, {1, .3f}},
       "卖出低行权价认购、买入高行权价认购, 先收权利金。温和看跌, 标的不涨过低行权价即获利; 风险封顶。", ""},
      {11, 1, false, false, {0, 0}, {}, P{{0, .9f}, {1, .1f}},
       "同一行权价卖购买沽, 盈亏与持有期货空头相同。", ""},
      {17, 1, false, false, {2, -2}, {}, P{{0, .76f}, {.35f, .5f}, {.65f, .5f}, {1, .28f}},
       "卖出虚值认购、买入虚值认沽, 以卖购权利金支付买沽成本。看跌或为多头持仓对冲。", ""},
      {18, 2, true, false, {}, {}, P{{0, .1f}, {.45f, .62f}, {1, .62f}},
       "卖出认沽并预留足额行权资金, 赚取权利金。想以更低价格接货时的常用打法; 跌破行权价则按行权价接货。",
       "卖出1手认沽(预留行权资金)"},
      {19, 2, false, false, {-2}, {}, P{{0, .1f}, {.45f, .62f}, {1, .62f}},
       "卖出虚值认沽收取权利金, 标的不大跌即获利。收益以权利金为限, 下跌风险较大。", ""},
      {20, 2, false, false, {2}, {}, P{{0, .62f}, {.55f, .62f}, {1, .1f}},
       "卖出虚值认购收取权利金, 标的不大涨即获利。收益以权利金为限, 上涨风险不封顶。", ""},
      {21, 2, false, false, {0, 2}, {0, 0, 2}, P{{0, .1f}, {.45f, .62f}, {1, .62f}},
       "持有标的(期货场景为期货多头, 股票期权用合成多头替代)并卖出虚值认购, 用横盘时间换权利金。上涨收益被行权价封顶。",
       "买入标的(或合成多头); 卖出1手较高行权价认购"},
      {22, 2, false, false, {-2}, {}, P{{0, .1f}, {.45f, .62f}, {1, .62f}},
       "先卖认沽收权利金, 被行权接货后转为备兑卖购, 循环收取时间价值。", ""},
      {23, 2, true, false, {}, {}, P{{0, .35f}, {.5f, .6f}, {1, .72f}},
       "买入远月深实值认购代替标的, 再卖出近月虚值认购, 以较少资金做备兑。", "买入1手远月深实值认购; 卖出1手近月虚值认购"},
      {24, 2, false, false, {0, 2, -2}, {0, 0, 2, -2}, P{{0, .08f}, {.45f, .66f}, {.72f, .66f}, {1, .52f}},
       "持有标的并同时卖出虚值认购和虚值认沽, 收取双份权利金; 下跌时加倍承接。", ""},
      {25, 3, false, false, {0, -2}, {0, 0, -2}, P{{0, .38f}, {.45f, .38f}, {1, .88f}},
       "持有标的并买入认沽作保险, 下跌损失被行权价锁定, 上涨收益保留。", ""},
      {26, 3, false, true, {0, 0}, {}, P{{0, .88f}, {.55f, .38f}, {1, .38f}},
       "做空标的并买入认购对冲上行风险, 盈亏结构等价于买入认沽。股票期权场景无法做空标的, 等价替代即买入认沽。",
       "做空标的; 买入1手认购(SOPT 等价=买入认沽)"},
      {27, 3, true, false, {}, {}, P{{0, .38f}, {.45f, .38f}, {1, .88f}},
       "买入标的的同时买入认沽, 从建仓起就锁定最大亏损。", "买入标的; 买入1手认沽"},
      {28, 3, false, false, {0, -2, 2}, {0, 0, -2, 2}, P{{0, .3f}, {.35f, .3f}, {.65f, .72f}, {1, .72f}},
       "持有标的, 买入虚值认沽保护、卖出虚值认购支付保费, 盈亏被锁在两个行权价之间。", ""},
      {29, 3, false, false, {0, 0, 2}, {0, 0, 2}, P{{0, .25f}, {.5f, .55f}, {.7f, .75f}, {1, .75f}},
       "持有被套标的, 买1卖2认购几乎零成本地降低回本价, 放弃较高价位以上的收益。", ""},
      {30, 3, true, false, {}, {}, P{{0, .85f}, {.3f, .45f}, {.6f, .42f}, {1, .42f}},
       "买入远月深度虚值认沽, 以少量权利金防范极端下跌。", "买入1手远月深度虚值认沽"},
      {31, 4, false, false, {-4, -2, 2, 4}, {}, P{{0, .15f}, {.25f, .15f}, {.4f, .7f}, {.6f, .7f}, {.75f, .15f}, {1, .15f}},
       "下方卖认沽价差、上方卖认购价差, 标的停在中间区间即赚取双份权利金。风险两端封顶; 交易所可按两对价差组合减免保证金。",
       "买入1手更低行权价认沽; 卖出1手较低行权价认沽; 卖出1手较高行权价认购; 买入1手更高行权价认购"},
      {7, 4, false, false, {-2, 0, 0, 2}, {}, P{{0, .3f}, {.3f, .3f}, {.5f, .85f}, {.7f, .3f}, {1, .3f}},
       "卖出平值跨式、买入两侧虚值期权保护, 标的贴近平值时获利最大; 风险封顶。", ""},
      {32, 4, false, false, {-4, -2, 2, 4}, {}, P{{0, .72f}, {.25f, .72f}, {.4f, .25f}, {.6f, .25f}, {.75f, .72f}, {1, .72f}},
       "买入两侧价差, 标的大幅突破区间时获利; 成本与收益都封顶。", ""},
      {33, 4, false, false, {-2, 0, 0, 2}, {}, P{{0, .7f}, {.25f, .7f}, {.5f, .22f}, {.75f, .7f}, {1, .7f}},
       "买入平值跨式、卖出两侧虚值期权降低成本, 标的大幅波动时获利; 盈亏封顶。", ""},
      {5, 4, false, false, {-2, 0, 2}, {}, P{{0, .35f}, {.3f, .35f}, {.5f, .85f}, {.7f, .35f}, {1, .35f}},
       "认购1-2-1蝶式, 标的到期停在中间行权价附近获利最大; 成本低, 风险封顶。", ""},
      {6, 4, false, false, {-2, 0, 2}, {}, P{{0, .35f}, {.3f, .35f}, {.5f, .85f}, {.7f, .35f}, {1, .35f}},
       "认沽1-2-1蝶式, 标的到期停在中间行权价附近获利最大; 成本低, 风险封顶。", ""},
      {34, 4, false, false, {-2, 0, 4}, {}, P{{0, .4f}, {.28f, .4f}, {.5f, .85f}, {.8f, .22f}, {1, .22f}},
       "蝶式的一翼外移, 一侧不再承担风险甚至收取净权利金, 另一侧风险加大。", ""},
      {35, 4, false, false, {-2, 2, 4}, {}, P{{0, .15f}, {.4f, .62f}, {.65f, .62f}, {.85f, .52f}, {1, .52f}},
       "卖出认沽加卖出认购价差, 收取的权利金超过价差宽度时上涨无风险; 下跌风险较大。", ""},
      {36, 5, false, false, {0, 0}, {}, P{{0, .85f}, {.5f, .15f}, {1, .85f}},
       "同一行权价买入认购和认沽, 标的向任一方向大幅波动时获利; 最大亏损为两份权利金。", ""},
      {2, 5, false, false, {0, 0}, {}, P{{0, .1f}, {.5f, .8f}, {1, .1f}},
       "同一行权价卖出认购和认沽, 标的横盘时赚取双份时间价值; 两端风险不封顶。", ""},
      {37, 5, false, false, {2, -2}, {}, P{{0, .82f}, {.3f, .28f}, {.7f, .28f}, {1, .82f}},
       "买入虚值认购和虚值认沽, 成本低于跨式, 需要更大的波动才能获利。", ""},
      {38, 5, false, false, {2, -2}, {}, P{{0, .12f}, {.3f, .7f}, {.7f, .7f}, {1, .12f}},
       "卖出虚值认购和虚值认沽, 标的留在两个行权价之间即获利; 两端风险不封顶。", ""},
      {3, 5, false, false, {0, 2}, {}, P{{0, .42f}, {.3f, .42f}, {.55f, .85f}, {1, .05f}},
       "买1手认购、卖2手更高行权价认购, 温和上涨获利最大, 大涨时风险不封顶。", ""},
      {4, 5, false, false, {0, -2}, {}, P{{0, .05f}, {.45f, .85f}, {.7f, .42f}, {1, .42f}},
       "买1手认沽、卖2手更低行权价认沽, 温和下跌获利最大, 大跌时风险不封顶。", ""},
      {8, 5, false, false, {0, 0}, {}, P{{0, .25f}, {.4f, .8f}, {1, .02f}},
       "同一行权价卖2手认购和1手认沽, 偏向下跌一侧的卖方跨式。", ""},
      {9, 5, false, false, {0, 0}, {}, P{{0, .02f}, {.6f, .8f}, {1, .25f}},
       "同一行权价卖1手认购和2手认沽, 偏向上涨一侧的卖方跨式。", ""},
      {39, 5, false, false, {0, 2}, {}, P{{0, .58f}, {.35f, .58f}, {.55f, .18f}, {1, .85f}},
       "卖1手认购、买2手更高行权价认购, 大涨时获利不封顶; 停在高行权价附近亏损最大。", ""},
      {40, 5, false, false, {0, -2}, {}, P{{0, .85f}, {.45f, .18f}, {.65f, .58f}, {1, .58f}},
       "卖1手认沽、买2手更低行权价认沽, 大跌时获利不封顶; 停在低行权价附近亏损最大。", ""},
      {41, 5, false, false, {0, 2, 4}, {}, P{{0, .35f}, {.28f, .35f}, {.48f, .78f}, {.66f, .78f}, {1, .1f}},
       "买1手认购再卖出中、高两档认购, 温和上涨获利, 大涨时风险不封顶。", ""},
      {42, 5, false, false, {0, 2, 4}, {}, P{{0, .62f}, {.3f, .62f}, {.52f, .25f}, {1, .8f}},
       "卖1手认购再买入中、高两档认购, 大涨时获利不封顶。", ""},
      {43, 5, false, false, {0, -2, -4}, {}, P{{0, .8f}, {.48f, .25f}, {.7f, .62f}, {1, .62f}},
       "卖1手认沽再买入中、低两档认沽, 大跌时获利不封顶。", ""},
      {44, 5, false, false, {0, -2, -4}, {}, P{{0, .1f}, {.34f, .78f}, {.52f, .78f}, {.72f, .35f}, {1, .35f}},
       "买1手认沽再卖出中、低两档认沽, 温和下跌获利, 大跌时风险不封顶。", ""},
      {45, 6, false, false, {0, 0}, {}, P{{0, .3f}, {.35f, .6f}, {.5f, .75f}, {.65f, .6f}, {1, .3f}},
       "卖出近月认购、买入同一行权价远月认购, 赚取近月更快的时间价值衰减。", ""},
      {46, 6, false, false, {0, 0}, {}, P{{0, .3f}, {.35f, .6f}, {.5f, .75f}, {.65f, .6f}, {1, .3f}},
       "卖出近月认沽、买入同一行权价远月认沽, 赚取近月更快的时间价值衰减。", ""},
      {47, 6, false, false, {0, 0}, {}, P{{0, .68f}, {.5f, .25f}, {1, .68f}},
       "买入近月、卖出远月同一行权价期权, 标的大幅波动时获利。", ""},
      {48, 6, false, false, {2, -2}, {}, P{{0, .3f}, {.5f, .72f}, {.75f, .62f}, {1, .42f}},
       "买入远月较低行权价认购、卖出近月较高行权价认购, 温和看涨的日历价差。", ""},
      {49, 6, false, false, {-2, 2}, {}, P{{0, .3f}, {.5f, .72f}, {.75f, .62f}, {1, .42f}},
       "买入远月较高行权价认沽、卖出近月较低行权价认沽, 温和看跌的日历价差。", ""},
      {50, 6, true, false, {}, {}, P{{0, .3f}, {.5f, .72f}, {.75f, .62f}, {1, .42f}},
       "不同行权价、不同月份的一买一卖, 兼有垂直价差与日历价差的特点。", "买入1手远月期权; 卖出1手近月不同行权价期权"},
      {51, 6, false, false, {2, 2, -2, -2}, {}, P{{0, .25f}, {.25f, .62f}, {.4f, .5f}, {.5f, .45f}, {.6f, .5f}, {.75f, .62f}, {1, .25f}},
       "认购日历加认沽日历, 标的停在两个行权价之间时赚取时间价值。", ""},
      {52, 6, false, false, {2, 4, -2, -4}, {}, P{{0, .25f}, {.25f, .62f}, {.4f, .5f}, {.5f, .45f}, {.6f, .5f}, {.75f, .62f}, {1, .25f}},
       "认购对角加认沽对角, 近月卖出两侧虚值、远月买入更虚值保护。", ""},
      {53, 6, false, false, {-2, 0}, {}, P{{0, .3f}, {.4f, .3f}, {1, .9f}},
       "买2手实值认购、卖1手平值认购, 几乎不含时间价值地复制标的多头。", ""},
      {54, 6, false, false, {0, 2, 0, 2}, {}, P{{0, .62f}, {1, .62f}},
       "牛市认购价差加熊市认沽价差, 到期价值等于两个行权价之差, 用于定价与资金套利。", ""},
      {55, 7, true, false, {}, {}, P{{0, .85f}, {.5f, .15f}, {1, .85f}},
       "买入跨式并随标的变动动态对冲Delta, 从实际波动中获利。", "买入1手认购; 买入1手认沽; 标的动态对冲"},
      {56, 8, true, false, {}, {}, P{{0, .62f}, {1, .62f}}, "标的与合成头寸对锁, 捕捉平价关系的偏离。",
       "标的; 反向合成头寸"},
      {57, 8, true, false, {}, {}, P{{0, .62f}, {1, .62f}}, "合成期货与实际标的之间的基差套利。", "合成期货; 反向标的"},
      {58, 8, true, false, {}, {}, P{{0, .62f}, {1, .62f}}, "买入标的、卖出认购、买入认沽, 锁定平价偏离的收益。",
       "买入标的; 卖出1手认购; 买入1手认沽"},
      {59, 8, true, false, {}, {}, P{{0, .62f}, {1, .62f}}, "做空标的、买入认购、卖出认沽, 锁定平价偏离的收益。",
       "做空标的; 买入1手认购; 卖出1手认沽"},
      {60, 8, true, false, {}, {}, P{{0, .42f}, {1, .78f}}, "买入价格低于内在价值的期权并行权或对冲, 赚取差价。",
       "买入1手低于内在价值的期权"},
      {61, 8, true, false, {}, {}, P{{0, .42f}, {1, .78f}}, "买入时间价值异常偏低的期权, 等待定价回归。",
       "买入1手时间价值偏低的期权"},
  };
  return own;
}

// Pairs the engine's legs with the offsets by position and stops at the shorter list. A missing
// offset therefore drops its leg, and surplus offsets are ignored. With no offsets the result is
// empty, which makes the template unusable for selection.
std::vector<CombLeg> legsOf(const std::vector<CombPatternLeg>& pattern, const std::vector<int8_t>& offsets) {
  std::vector<CombLeg> legs;
  for (size_t i = 0; i < pattern.size() && i < offsets.size(); ++i) {
    const CombPatternLeg& p = pattern[i];
    // The underlying has no strike, so its rank becomes -1 whatever the pattern says. It still
    // uses up an offset entry, which keeps the later legs lined up with theirs.
    const bool underlying = p.kind == 'F';
    legs.push_back(CombLeg{p.kind, p.direction, static_cast<int8_t>(underlying ? -1 : p.strikeRank), offsets[i],
                           p.expiryRank, static_cast<uint8_t>(p.lots)});
  }
  return legs;
}

// "买入1手较高行权价认购(远月)" and the like, one part per leg.
std::string legTextOf(const std::vector<CombLeg>& legs) {
  // Works in UTF-8; buildTypes converts the finished text to GBK. A type without legs gives an
  // empty string.
  std::string out;
  for (const CombLeg& l : legs) {
    // The preview splits the text at exactly this separator to put each leg on its own line, so
    // the two must change together.
    if (!out.empty()) out += "; ";
    out += l.side > 0 ? "买入" : (l.kind == 'F' ? "做空" : "卖出");
    // An underlying leg ends here, without lots, strike or month: a short one reads "做空标的".
    if (l.kind == 'F') {
      out += "标的";
      continue;
    }
    out += std::to_string(l.quantity) + "手";
    // Only the sign of the offset counts, so -2 and -4 both read "较低行权价". Where the two must be
    // told apart, the row brings its own text, as type 31 does with "更低" and "较低".
    out += l.strikeOffset == 0 ? "平值" : (l.strikeOffset > 0 ? "较高行权价" : "较低行权价");
    out += l.kind == 'C' ? "认购" : "认沽";
    if (l.expiry == 1) out += "(远月)";
  }
  return out;
}

// Keeps the order of the local rows. Name, formula, view, limits and leg patterns come from the
// engine, the rest from the row.
std::vector<CombType> buildTypes() {
  std::vector<CombType> types;
  for (const Own& o : ownFields()) {
    const OptionCombType* engine = findOptionCombType(o.id);
    // An id the engine lacks is skipped rather than shown without name or legs, so findCombType
    // returns null for it.
    if (engine == nullptr) continue;
    CombType t;
    t.id = o.id;
    t.name = platform::os::utf8ToGbk(engine->name);
    t.shortFormula = platform::os::utf8ToGbk(engine->formula);
    t.description = platform::os::utf8ToGbk(o.description);
    t.direction = static_cast<int8_t>(engine->view);
    t.profitLimited = engine->profitLimited;
    t.riskLimited = engine->lossLimited;
    t.combClass = engine->group;
    t.hidden = o.hidden;
    t.notForStockOptions = o.notForStockOptions;
    t.group = o.group;
    // Leaving both templates empty is what makes a hidden type unselectable; isCombTypeSelectable
    // does not look at the hidden flag itself.
    if (!o.hidden) {
      t.legTemplate = legsOf(engine->legs, o.offsets);
      t.stockOptionTemplate = legsOf(engine->stockOptLegs, o.stockOffsets);
    }
    // Holds or shorts the underlying: the covered and protective types, and the parity arbitrages.
    t.needsUnderlying = o.id == 21 || o.id == 22 || (o.id >= 24 && o.id <= 29) || (o.id >= 56 && o.id <= 59) ? 1 : 0;
    t.payoffPoints = o.payoff;
    // Must follow the assignment of legTemplate, from which the text is made when the row has
    // none. The primary template is used even where a stock-option one exists.
    t.legText = platform::os::utf8ToGbk(o.legText[0] != '\0' ? std::string(o.legText) : legTextOf(t.legTemplate));
    types.push_back(std::move(t));
  }
  return types;
}

}  // namespace

// The id of a group is its position in the list, so reordering the entries would move types to
// other headings unless the group numbers in the type rows change as well.
const std::vector<CombGroup>& combGroups() {
  static const std::vector<CombGroup> groups = [] {
    const struct {
      const char* name;
      int32_t colour;
    } raw[] = {{"看涨策略", 0xDC5454},        {"看跌策略", 0x54B060},       {"收益策略", 0xE08830},
               {"保护/持仓管理", 0x9068C8},   {"震荡/区间策略", 0x5484DC}, {"波动率/时间价值", 0x40B4B4},
               {"期限/结构策略", 0x7890A8},   {"动态对冲", 0x38A088},       {"套利/定价边界", 0x4864B0}};
    std::vector<CombGroup> out;
    // The bound 9 must match the number of entries above. The colours stay 0xRRGGBB here; painting
    // turns them into a COLORREF with combColourRef.
    for (int32_t i = 0; i < 9; ++i) out.push_back(CombGroup{i, platform::os::utf8ToGbk(raw[i].name), raw[i].colour});
    return out;
  }();
  return groups;
}

const std::vector<CombType>& combTypes() {
  // The language makes this initialisation run once even when several threads arrive together;
  // later calls only return the reference.
  static const std::vector<CombType> types = buildTypes();
  return types;
}

// A linear search over the list. The pointer leads into the static list, so it can be kept but
// must not be freed. Null for an id such as -1, which callers have to handle.
const CombType* findCombType(int32_t id) {
  for (const CombType& t : combTypes())
    if (t.id == id) return &t;
  return nullptr;
}

// Type 26 is refused in stock-option mode by its flag, whatever its legs, while outside that mode
// only its primary template counts.
bool isCombTypeSelectable(const CombType& type, bool stockOptionMode) {
  if (stockOptionMode) {
    if (type.notForStockOptions) return false;
    // Without a stock-option template the test falls through to the primary one, so a type needs a
    // separate template only if its legs differ for stock options.
    if (!type.stockOptionTemplate.empty()) return true;
  }
  return !type.legTemplate.empty();
}

}  // namespace ui::controls
