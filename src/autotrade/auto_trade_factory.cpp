#include "autotrade/auto_trade_factory.h"

#include "autotrade/channel_auto_trade.h"
#include "autotrade/immediate_order_base.h"
#include "autotrade/indicator_auto_trade.h"
#include "autotrade/smoother_auto_trade.h"
#include "autotrade/spread_tier_auto_trade.h"
#include "autotrade/tick_kama_ema_auto_trade.h"
#include "shared/autotrade_model/zr_auto_trade.h"

namespace tillerbay {

namespace {

// Type 2: an immediate-order auto-trade without signals of its own, shown as market making.
class ZRAutoTradeImmediateOrderMarketMaker final : public ZRAutoTradeImmediateOrderBase {};

}  // namespace

ZRAutoTrade* makeAutoTradeKind(int32_t type) {
    ZRAutoTrade* object = nullptr;
    switch (type) {
    case 1: object = new ZRAutoTradeImmediateOrderIndicator(); break;
    case 2: object = new ZRAutoTradeImmediateOrderMarketMaker(); break;
    case 4: object = new ZRAutoTradeImmediateOrder_KAMA(); break;
    case 6: object = new ZRAutoTradeImmediateOrderBase(); break;
    case 35: object = new ZRAutoTradeImmediateOrder_PHISMOOTH(); break;
    case 36: object = new ZRAutoTradeImmediateOrder_TickKamaEma(); break;
    case 37: object = new ZRAutoTradeRestingOrder_SpreadTier(); break;
    default:
        // The kinds still without their own class keep the settings-only object of their type.
        if (!isKnownAutoTradeType(type)) return nullptr;
        object = new ZRAutoTrade();
        break;
    }
    object->autotradeType = type;
    return object;
}

void installAutoTradeKinds() { installAutoTradeFactory(&makeAutoTradeKind); }

}  // namespace tillerbay
