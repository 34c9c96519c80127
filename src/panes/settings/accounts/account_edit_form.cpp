#include "panes/settings/accounts/account_edit_form.h"

#include <cstring>
#include <memory>

#include "broker/trader_session.h"
#include "core/guid.h"
#include "platform/os/code_page.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"

namespace {

struct RowSpec {
  const char* label;
  std::size_t size;  // bytes of the record's field, terminator included; 0 for none
  bool masked;
  bool utf8;         // stored as UTF-8, typed as GBK
};

constexpr RowSpec kRows[kAccountEditRows] = {
    {"账户名", 128, false, true},   {"用户名", 128, false, false},  {"密码", 128, true, false},
    {"重复密码", 0, true, false},   {"期货公司名", 128, false, true}, {"BrokerId", 33, false, false},
    {"AppId", 44, false, false},    {"授权码", 44, false, false},   {"产品信息", 44, false, false},
    {"交易地址", 256, false, false}, {"行情地址", 256, false, false},
};

std::string fixed(const char* text, std::size_t n) { return std::string(text, strnlen(text, n)); }

void put(char* field, std::size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size());  // checked to fit before
}

bool brokerKind(int kind) { return kind >= 0 && kind <= 3; }

}  // namespace

const char* accountEditLabel(int row) { return kRows[row].label; }
bool accountEditMasked(int row) { return kRows[row].masked; }

std::string accountEditInitialText(const QKAccountConfig& r, int row) {
  switch (row) {
    case kRowAccountName: return platform::os::utf8ToGbk(fixed(r.accountName, sizeof r.accountName));
    case kRowInvestor: return fixed(r.investorId, sizeof r.investorId);
    case kRowBrokerName: return platform::os::utf8ToGbk(fixed(r.brokerName, sizeof r.brokerName));
    case kRowBrokerId: return fixed(r.brokerId, sizeof r.brokerId);
    case kRowAppId: return fixed(r.appId, sizeof r.appId);
    case kRowProductInfo: return fixed(r.userProductInfo, sizeof r.userProductInfo);
    case kRowTradeAddress: return fixed(r.tradeAddress, sizeof r.tradeAddress);
    case kRowMdAddress: return fixed(r.mdAddress, sizeof r.mdAddress);
    default: return {};  // the password, its repetition and the authorisation code
  }
}

AccountEditOutcome buildAccountRecord(const QKAccountConfig& base, bool isNew, int exchangeType,
                                      const std::array<std::string, kAccountEditRows>& rows, const std::string& userId) {
  AccountEditOutcome out;
  out.record = base;
  const char* required[][2] = {{rows[kRowAccountName].c_str(), "账户名不能为空!"},
                               {rows[kRowInvestor].c_str(), "用户名不能为空!"},
                               {rows[kRowPassword].c_str(), "密码不能为空!"},
                               {rows[kRowPasswordAgain].c_str(), "重复密码不能为空!"}};
  for (int i = 0; i < 4; ++i) {
    if (required[i][0][0] != '\0') continue;
    if (!isNew && (i == kRowPassword || i == kRowPasswordAgain)) continue;  // empty keeps the stored one
    out.error = required[i][1];
    return out;
  }
  if (rows[kRowPassword] != rows[kRowPasswordAgain]) {
    out.error = "密码和重复密码不一致!";
    return out;
  }
  if (rows[kRowPassword].find_first_of("\r\n") != std::string::npos) {
    out.error = "密码不能含换行!";
    return out;
  }
  std::array<std::string, kAccountEditRows> stored;
  for (int i = 0; i < kAccountEditRows; ++i)
    stored[static_cast<std::size_t>(i)] = kRows[i].utf8 ? platform::os::gbkToUtf8(rows[static_cast<std::size_t>(i)])
                                                         : rows[static_cast<std::size_t>(i)];
  if (brokerKind(exchangeType)) {
    const char* bad[2] = {"交易地址格式错误, 应为 tcp://IP:端口 (例: tcp://180.168.146.187:40001)",
                          "行情地址格式错误, 应为 tcp://IP:端口 (例: tcp://180.168.146.187:40011)"};
    for (int k = 0; k < 2; ++k) {
      std::string& text = stored[static_cast<std::size_t>(kRowTradeAddress + k)];
      char normal[256];
      if (!parseFrontAddress(text.c_str(), normal, sizeof normal)) {
        out.error = bad[k];
        return out;
      }
      text = normal;
    }
  }
  for (int i = 0; i < kAccountEditRows; ++i) {
    if (kRows[i].size != 0 && stored[static_cast<std::size_t>(i)].size() >= kRows[i].size) {
      out.error = std::string(kRows[i].label) + "过长, 最多 " + std::to_string(kRows[i].size - 1) + " 字节!";
      return out;
    }
  }
  QKAccountConfig& r = out.record;
  r.exchangeType = exchangeType;
  put(r.accountName, sizeof r.accountName, stored[kRowAccountName]);
  put(r.investorId, sizeof r.investorId, stored[kRowInvestor]);
  put(r.password, sizeof r.password, stored[kRowPassword]);
  put(r.brokerName, sizeof r.brokerName, stored[kRowBrokerName]);
  put(r.brokerId, sizeof r.brokerId, stored[kRowBrokerId]);
  put(r.appId, sizeof r.appId, stored[kRowAppId]);
  put(r.authCode, sizeof r.authCode, stored[kRowAuthCode]);
  put(r.userProductInfo, sizeof r.userProductInfo, stored[kRowProductInfo]);
  put(r.tradeAddress, sizeof r.tradeAddress, stored[kRowTradeAddress]);
  put(r.mdAddress, sizeof r.mdAddress, stored[kRowMdAddress]);
  copyFixedText(r.userId, sizeof r.userId, userId.c_str());
  if (r.accountId[0] == '\0') newGuidHex(r.accountId);
  auto scratch = std::make_unique<CTPAccount>();
  scratch->exchange_type = exchangeType;
  setAccountInterfacePaths(*scratch);
  copyFixedText(r.tradeInterface, sizeof r.tradeInterface, scratch->trade_interface);
  copyFixedText(r.mdInterface, sizeof r.mdInterface, scratch->md_interface);
  return out;
}
