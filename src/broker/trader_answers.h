#pragma once
// How the CTP-family trader adapters hand a query's answers to their callback members, shared by
// the futures and the stock-option adapter (whose records are converted by `convert`).

#include <functional>

#include "broker/one_shot_event.h"
#include "broker/qk_trader_api.h"
#include "platform/ctp/ThostFtdcUserApiStruct.h"

inline bool isRspError(const CThostFtdcRspInfoField* info) { return info != nullptr && info->ErrorID != 0; }

// A list answer: an error goes to onError and onQueryFailed; a record is converted and delivered; an
// empty last answer is delivered as null; an empty answer that is not last is dropped.
template <class Record, class In, class Convert>
void deliverListAnswer(QKTraderApi& adapter, const std::function<void(const Record*, int, bool)>& callback,
                       const In* in, const CThostFtdcRspInfoField* info, int requestId, bool isLast,
                       Convert convert) {
  if (isRspError(info)) {
    if (adapter.onError) adapter.onError(info->ErrorID, info->ErrorMsg);
    if (adapter.onQueryFailed) adapter.onQueryFailed(requestId, info->ErrorID, info->ErrorMsg);
    return;
  }
  if (!callback) return;
  if (in) {
    Record out;
    convert(*in, out);
    callback(&out, requestId, isLast);
  } else if (isLast) {
    callback(nullptr, requestId, true);
  }
}

// An instrument answer, converted into the adapter's scratch record: `loaded` is signalled false on
// an error (also told to onError) and true with the last answer.
template <class In, class Convert>
void deliverInstrumentAnswer(QKTraderApi& adapter, ContractTradeInfo& scratch, OneShotEvent& loaded, const In* in,
                             const CThostFtdcRspInfoField* info, int requestId, bool isLast, Convert convert) {
  if (isRspError(info)) {
    if (adapter.onError) adapter.onError(info->ErrorID, info->ErrorMsg);
    loaded.Signal(false);
    return;
  }
  if (in && adapter.onQueryInstrument) {
    convert(*in, scratch);
    adapter.onQueryInstrument(&scratch, requestId, isLast);
    if (isLast) loaded.Signal(true);
  } else if (isLast) {
    if (adapter.onQueryInstrument) adapter.onQueryInstrument(nullptr, requestId, true);
    loaded.Signal(true);
  }
}
