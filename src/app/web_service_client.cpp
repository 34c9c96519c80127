#include "app/web_service_client.h"

#include <cstdio>
#include <map>

#include <json/json.h>

#include "app/civil_date.h"
#include "app/frontend_tasks.h"
#include "app/http_client.h"
#include "app/web_service_context.h"
#include "core/code_page.h"
#include "core/md5.h"
#include "core/trace_print_utf8.h"
#include "platform/os/clock.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

// A job of no owner in the front-end task registry.
bool postToFrontendTasks(std::function<void()> job) {
    return qk_frontend_tasks::post(nullptr, std::move(job)) == qk_frontend_tasks::PostResult::Posted;
}

std::atomic<WebJobPoster> g_poster{&postToFrontendTasks};

bool postJob(std::function<void()> job) {
    WebJobPoster poster = g_poster.load();
    return poster != nullptr && poster(std::move(job));
}

std::string acpToUtf8String(const char* text) {
    if (text == nullptr || *text == '\0') return {};
    const char* utf8 = acpToUtf8(text);
    return utf8 != nullptr ? utf8 : std::string();
}

// The display text of a strategy status (UTF-8).
const char* strategyStatusText(std::int32_t status) {
    switch (status) {
        case 0: return "新建";
        case 1: return "正常";
        case 2: return "触发止损";
        case 3: return "已关闭";
        case 4: return "强制关闭";
        case 9: return "止损触发";
        case 10: return "下单错误";
        default: return "未知";
    }
}

const char* sideText(std::int32_t direction, const char* plus, const char* minus) {
    return direction == 1 ? plus : direction == -1 ? minus : "-";
}

std::string compactJson(const Json::Value& root) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, root) + "\n";
}

}  // namespace

WebJobPoster setWebJobPoster(WebJobPoster poster) noexcept { return g_poster.exchange(poster); }

// --- sign-in ---

std::string passwordDigest(const std::string& password) { return md5Hex(password); }

Json::Value webSignIn(const std::string& email, const std::string& passwordDigestHex) {
    const std::string base = authServiceBase();
    if (serviceAddressMissing(base, "登录")) return Json::Value();
    const std::string url = base + "/api/v1/auth/signin";
    const std::string body = "email=" + urlEncode(email) + "&password=" + urlEncode(passwordDigestHex) + "&appType=1";
    HttpRequestOptions options;
    options.carriesSecret = true;
    const FormReply reply = postForm(url, body, options);
    Json::Value value;
    if (!reply.result.ok() || reply.text.empty()) return value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(reply.text.data(), reply.text.data() + reply.text.size(), &value, &errors)) return Json::Value();
    return value;
}

SignInOutcome interpretSignIn(const Json::Value& reply) {
    SignInOutcome out;
    out.message = "连接服务器失败!";
    if (!reply.isObject()) return out;
    const Json::Value& code = reply["code"];
    if (!code.isIntegral()) return out;
    if (code.asInt64() != 0) {
        const Json::Value& msg = reply["msg"];
        out.message = std::string("登录失败: ") + (msg.isString() ? msg.asString() : std::string());
        return out;
    }
    auto text = [&](const char* key) {
        const Json::Value& v = reply[key];
        return v.isString() ? v.asString() : std::string();
    };
    out.userId = text("userId");
    if (out.userId.empty()) return out;
    out.ok = true;
    out.message.clear();
    out.email = text("email");
    out.userName = text("userName");
    out.mobile = text("mobile");
    out.token = text("token");
    return out;
}

bool startWebSignIn(std::string email, std::string passwordDigestHex, std::function<void(SignInOutcome)> done) {
    return postJob([email = std::move(email), digest = std::move(passwordDigestHex), done = std::move(done)] {
        SignInOutcome outcome = interpretSignIn(webSignIn(email, digest));
        if (done) done(std::move(outcome));
    });
}

// --- snapshot ---

bool isActiveStrategyStatus(std::int32_t status) noexcept { return status == 1 || (status >= 5 && status <= 10); }

std::vector<std::shared_ptr<const FutureStrategy>> listActiveClientStrategies(StrategySnapshotSource& source) {
    std::vector<std::shared_ptr<const FutureStrategy>> out;
    for (auto& s : source.strategies())
        if (s && isActiveStrategyStatus(s->status)) out.push_back(std::move(s));
    return out;
}

std::string buildStrategySnapshot(StrategySnapshotSource& source, const std::string& generatedAt) {
    std::map<std::string, std::string> names;
    for (auto& [id, name] : source.accountNames()) names[id] = name;

    std::map<std::string, Json::Value> accounts;  // by account id, in byte order
    for (const auto& s : listActiveClientStrategies(source)) {
        Json::Value o(Json::objectValue);
        o["id"] = Json::Int64(s->id);
        o["name"] = acpToUtf8String(s->strategy_name);
        o["direction"] = sideText(s->direction, "多", "空");
        o["status"] = strategyStatusText(s->status);
        o["planOpenPrice"] = s->plan_open_price;
        o["planClosePrice"] = s->plan_close_price;
        o["position"] = s->accumulate_quantity;
        o["fee"] = s->accumulate_commission;
        const StrategyProfitSummary summary = source.summaryOf(s->id).value_or(StrategyProfitSummary{});
        o["floatProfit"] = summary.floatProfit;
        o["closeProfit"] = summary.closeProfit;
        Json::Value legs(Json::arrayValue);
        const int legCount = std::min(std::max(s->leg_count, 0), kStrategyMaxLegs);
        for (int i = 0; i < legCount; ++i) {
            Json::Value leg(Json::objectValue);
            leg["contract"] = s->legs[i].contract;
            leg["side"] = sideText(s->legs[i].direction, "买", "卖");
            leg["volume"] = s->legs[i].num;
            legs.append(leg);
        }
        o["legs"] = legs;
        const std::string accountId = s->account_id;
        Json::Value& account = accounts[accountId];
        if (account.isNull()) {
            account = Json::Value(Json::objectValue);
            account["accountId"] = accountId;
            auto it = names.find(accountId);
            account["accountName"] = it != names.end() ? it->second : accountId;
            account["strategies"] = Json::Value(Json::arrayValue);
        }
        account["strategies"].append(o);
    }
    Json::Value root(Json::objectValue);
    root["ver"] = 1;
    root["generatedAt"] = generatedAt.empty() ? localDateTimeText(platform::os::wallClockMs(), false) : generatedAt;
    Json::Value list(Json::arrayValue);
    for (auto& [id, account] : accounts) list.append(account);
    root["accounts"] = list;
    return compactJson(root);
}

bool uploadStrategySnapshot(const std::string& body) {
    const std::string token = currentWebToken();
    if (token.empty()) return false;
    char version[16];
    std::snprintf(version, sizeof version, "%.2f", DOVRICK_SYSTEM_VERSION);
    const std::string base = authServiceBase();
    if (serviceAddressMissing(base, "策略同步")) return false;
    const std::string url = base + "/api/v1/strategy/sync?clientVer=" + version;
    HttpBuffer reply;
    const HttpResult r = HttpClient(token).post(url, body, reply);
    Json::Value parsed;
    if (r.ok() && !reply.empty()) {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(reply.data(), reply.data() + reply.size(), &parsed, &errors)) parsed = Json::Value();
    }
    const bool ok = parsed.isObject() && parsed["code"].isIntegral() && parsed["code"].asInt64() == 0;
    if (!ok) {
        TracePrintUtf8("[策略同步] 上传失败 url=%s 回包字节=%zu http=%ld curl=%d\n", url.c_str(), reply.size(), r.status,
                       r.code);
    }
    return ok;
}

// --- the upload triggers ---

bool StrategySync::post(bool clear) {
    if (postJob([this, clear] { strategySyncJob(clear); })) return true;
    inFlight_ = false;
    return false;
}

void StrategySync::onTimerTick(std::int64_t nowSeconds, bool settingOn) {
    if (!settingOn || currentWebToken().empty()) return;
    const std::int64_t last = lastSyncTime_.load();
    if (last != 0 && nowSeconds - last < 60) return;
    lastSyncTime_ = nowSeconds;
    if (!inFlight_.exchange(true)) post(false);
}

void StrategySync::onSettingTurnedOff() {
    if (!inFlight_.exchange(true)) {
        post(true);
    } else {
        pendingClear_ = true;  // sent by the running job when its upload is done
    }
}

void StrategySync::onSettingTurnedOn(std::int64_t nowSeconds) {
    lastSyncTime_ = nowSeconds;
    pendingClear_ = false;
    if (!inFlight_.exchange(true)) post(false);
}

void StrategySync::strategySyncJob(bool clear) {
    if (clear) {
        uploadStrategySnapshot(kStrategySyncClearDocument);
    } else if (source_ != nullptr) {
        uploadStrategySnapshot(buildStrategySnapshot(*source_));
    } else {
        TracePrintUtf8("[策略同步] 没有策略快照来源, 本次上传未能生成\n");
    }
    while (pendingClear_.exchange(false)) uploadStrategySnapshot(kStrategySyncClearDocument);
    inFlight_ = false;
    // A turn-off that came between the last check and the end of the in-flight state.
    if (pendingClear_.load() && !inFlight_.exchange(true)) {
        if (pendingClear_.exchange(false)) {
            post(true);
        } else {
            inFlight_ = false;
        }
    }
}

StrategySync& strategySync() {
    static StrategySync instance;
    return instance;
}
