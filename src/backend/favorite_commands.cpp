/*
 * Carries out the favourite-contract and indicator commands against the node database and converts
 * between wire records and database types. Each public handler prepares a reply and hands it to a
 * switch over the command code; an exception thrown in that switch becomes a refusal carrying the
 * error text. Names and formula texts are UTF-8 on the wire and in the ANSI code page on the
 * database side, so they are converted at each crossing. Favourite commands take the user from the
 * command's accountId, indicator commands from its userId.
 */
#include "backend/favorite_commands.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "shared/runtime/account_worker.h"
#include "backend/node_command_router.h"
#include "backend/node_command_support.h"
#include "core/code_page.h"
#include "contract/zr_contract.h"
#include "db/cppsqlite3.h"
#include "db/favorite_indicator_data.h"
#include "db/program_database.h"

namespace {

// Works on its own copy of the reply and keeps the request id already in it, so the client can
// match the refusal to its command.
QKResponse refuse(QKResponse r, int32_t code, const char* text) {
  setResponse(r, r.requestId, code, text);
  return r;
}

// Reads up to the first NUL or the end of the array, so a field filled to its last byte without a
// terminator stays within bounds.
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The record starts zeroed, so its reserved bytes go out as zeros.
QKFavoriteContract favoriteToWire(const ZRContract& c) {
  QKFavoriteContract w{};
  copyFixedText(w.favoriteId, c.favoriteId);
  copyFixedText(w.userId, c.userId);
  copyFixedText(w.accountId, c.accountId);
  copyFixedText(w.contract, c.contract);
  copyFixedText(w.contractName, acpToUtf8(c.contractName));
  copyFixedText(w.guid, c.GUID);
  w.contractType = static_cast<int32_t>(c.contractType);
  w.isMultiLeg = c.isMultiLeg ? 1 : 0;
  w.exchangeType = static_cast<int32_t>(c.exchange_type);
  w.minTick = c.minTick;
  return w;
}

// The reverse of favoriteToWire: wire fields may lack a terminator, so each text passes through
// fieldText first.
std::unique_ptr<ZRContract> contractFromFavorite(const QKFavoriteContract& w) {
  auto c = std::make_unique<ZRContract>(fieldText(w.contract).c_str(), static_cast<uint32_t>(w.contractType));
  copyFixedText(c->favoriteId, fieldText(w.favoriteId).c_str());
  copyFixedText(c->userId, fieldText(w.userId).c_str());
  copyFixedText(c->accountId, fieldText(w.accountId).c_str());
  copyFixedText(c->contract, fieldText(w.contract).c_str());
  copyFixedText(c->GUID, fieldText(w.guid).c_str());
  const std::string name = utf8ToAcpString(fieldText(w.contractName));
  copyFixedText(c->contractName, name.c_str());
  c->contractType = static_cast<uint32_t>(w.contractType);
  c->isMultiLeg = w.isMultiLeg != 0;
  // Only a multi-leg contract takes the wire name as its long name too; for others longName stays
  // as the constructor left it.
  if (c->isMultiLeg) copyFixedText(c->longName, name.c_str());
  c->exchange_type = static_cast<uint32_t>(w.exchangeType);
  c->minTick = w.minTick;
  return c;
}

QKIndicator indicatorToWire(const ZRFormula& f) {
  auto w = std::make_unique<QKIndicator>();
  std::memset(w.get(), 0, sizeof *w);
  copyFixedText(w->userId, f.user_id.c_str());
  copyFixedText(w->name, acpToUtf8(f.name.c_str()));
  copyFixedText(w->content, sizeof w->content, acpToUtf8(f.content().c_str()));
  copyFixedText(w->paramContent, acpToUtf8(f.paramContent().c_str()));
  w->indicatorType = f.indicator_type;
  w->isPrimary = f.is_primary;
  w->isSystem = f.is_system;
  return *w;
}

QKResponse favoriteCommand(const QKCommand& c, QKResponse r) {
  ProgramDatabase& pdb = nodeCommandDatabase();
  // For favourites the user id travels in the command's accountId field, not in userId.
  const std::string userId = commandText(c.accountId);
  switch (c.code) {
    case 800: {
      std::vector<QKFavoriteContract> records;
      // The whole list is loaded and converted on each request, then handed to replyRecordPage
      // together with c.volume.
      for (const auto& favourite : loadFavoriteContracts(pdb, userId.c_str())) records.push_back(favoriteToWire(*favourite));
      replyRecordPage(r, records.data(), sizeof(QKFavoriteContract), static_cast<int>(records.size()), c.volume);
      return r;
    }
    case 801: {
      QKFavoriteContract w;
      if (!copyCommandPayload(c, &w, sizeof w) || w.contract[0] == '\0' || w.accountId[0] == '\0') {
        return refuse(r, kResultInvalidArgument, "QKFavoriteContract payload missing (contract/account_id required)");
      }
      auto contract = contractFromFavorite(w);
      // The owner named in the record wins; the command's user is used only when that field is
      // blank.
      const std::string owner = w.userId[0] != '\0' ? fieldText(w.userId) : userId;
      saveFavoriteContract(pdb, owner.c_str(), *contract);
      return r;
    }
    case 802: {
      const std::string id = commandText(c.name);
      if (id.empty()) return refuse(r, kResultInvalidArgument, "未指定自选组");
      // Cut to 32 bytes, the longest id that fits the 33-byte favoriteId field with its
      // terminator.
      deleteFavoriteContract(pdb, userId.c_str(), id.substr(0, 32).c_str());
      return r;
    }
    default: return refuse(r, kResultNotSupported, "not a favorite command");
  }
}

QKResponse indicatorCommand(const QKCommand& c, QKResponse r) {
  ProgramDatabase& pdb = nodeCommandDatabase();
  const std::string userId = commandText(c.userId);
  switch (c.code) {
    case 810: {
      auto formulas = loadIndicators(pdb, userId.c_str(), c.direction);
      const int total = static_cast<int>(formulas.size());
      // c.volume is the zero-based index of the wanted formula, and a negative one counts as 0.
      // With three formulas, 2 returns the last one and 3 returns no record but still the total of
      // 3, which tells the client where to stop.
      const int start = c.volume < 0 ? 0 : c.volume;
      // One record per reply: a client pages through them one by one.
      if (start < total) {
        const QKIndicator one = indicatorToWire(*formulas[static_cast<std::size_t>(start)]);
        packResponseRecords(r, &one, sizeof one, 1, total, start);
      } else {
        packResponseRecords(r, nullptr, sizeof(QKIndicator), 0, total, start);
      }
      return r;
    }
    case 811: {
      const std::string name = commandText(c.name);
      if (name.empty()) return refuse(r, kResultInvalidArgument, "未指定指标名称");
      // Names on the database side are in the ANSI code page, so the UTF-8 name must be converted
      // before the lookup or a non-ASCII name would not match.
      auto formula = loadIndicator(pdb, userId.c_str(), utf8ToAcpString(name).c_str());
      if (!formula) return refuse(r, kResultContractNotFound, "指标不存在");
      const QKIndicator w = indicatorToWire(*formula);
      // Unlike the list, the body here is the bare 5236-byte record, without total or start index.
      std::memcpy(r.body, &w, sizeof w);
      r.bodyLength = sizeof w;
      return r;
    }
    case 812: {
      auto w = std::make_unique<QKIndicator>();
      if (!copyCommandPayload(c, w.get(), sizeof *w) || w->name[0] == '\0') {
        return refuse(r, kResultInvalidArgument, "QKIndicator payload missing");
      }
      ZRFormula formula("", "", "");
      // A 33-byte field without a terminator loses its last byte here; a blank one falls back to
      // the command's user.
      formula.user_id = fieldText(w->userId).substr(0, 32);
      if (formula.user_id.empty()) formula.user_id = userId;
      formula.name = utf8ToAcpString(fieldText(w->name));
      formula.setContent(utf8ToAcpString(fieldText(w->content)));
      formula.setParamContent(utf8ToAcpString(fieldText(w->paramContent)));
      formula.indicator_type = w->indicatorType;
      formula.is_primary = w->isPrimary;
      formula.is_system = w->isSystem;
      const int changed = saveIndicator(pdb, formula);
      // A save that changed no row is refused, with the returned count in the text; otherwise the
      // client would take the formula as stored.
      if (changed < 1) {
        char text[128];
        std::snprintf(text, sizeof text, "指标落库失败(execDML 返回 %d), 公式未保存", changed);
        return refuse(r, kResultInvalidArgument, text);
      }
      return r;
    }
    case 813: {
      const std::string name = commandText(c.name);
      if (name.empty()) return refuse(r, kResultInvalidArgument, "未指定指标名称");
      auto formula = std::make_shared<ZRFormula>("", "", "");
      formula->user_id = userId;
      formula->name = utf8ToAcpString(name);
      // The lambda shares ownership of the formula, so it stays alive however late the write runs.
      // The reply does not tell whether a row was deleted.
      runDatabaseWrite([&pdb, formula] { deleteIndicator(pdb, *formula); });
      return r;
    }
    case 814: {
      if (userId.empty()) return refuse(r, kResultInvalidArgument, "EnsureSystemIndicators: user_id empty");
      insertSystemIndicators(pdb, userId.c_str());
      return r;
    }
    default: return refuse(r, kResultNotSupported, "not an indicator command");
  }
}

}  // namespace

QKResponse handleFavoriteCommand(const QKCommand& command) {
  QKResponse r = makeNodeResponse(command);
  try {
    return favoriteCommand(command, r);
  } catch (const std::exception& e) {
    return refuse(r, kResultInvalidArgument, e.what());
  } catch (...) {
    return refuse(r, kResultInvalidArgument, "unknown exception in favorite handler");
  }
}

QKResponse handleIndicatorCommand(const QKCommand& command) {
  QKResponse r = makeNodeResponse(command);
  try {
    return indicatorCommand(command, r);
  } catch (const CppSQLite3Exception& e) {
    // Caught ahead of std::exception so that the reply gives SQLite's error code besides its
    // message; snprintf cuts the text to 255 bytes.
    char text[256];
    std::snprintf(text, sizeof text, "SQLite 错误 %d: %s", e.errorCode(),
                  e.errorMessage()[0] != '\0' ? e.errorMessage() : "(无描述)");
    return refuse(r, kResultInvalidArgument, text);
  } catch (const std::exception& e) {
    return refuse(r, kResultInvalidArgument, e.what());
  } catch (...) {
    return refuse(r, kResultInvalidArgument, "unknown exception in indicator handler");
  }
}

// Registers both handlers with the router, one for each command group.
void installFavoriteCommands() {
  setNodeCommandGroupHandler(NodeCommandGroup::Favorite, &handleFavoriteCommand);
  setNodeCommandGroupHandler(NodeCommandGroup::Indicator, &handleIndicatorCommand);
}
