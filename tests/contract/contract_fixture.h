/*
 * Gives contract tests a base fixture that fills process-wide tables and the account list with
 * small records, and takes everything down after each test. Adding a record creates the table for
 * its exchange kind on first use, so a test needs no setup call of its own.
 */
#pragma once

// Front-end contract tables for tests: small tables installed per exchange kind, filled with records
// the way the contract list fills them, and dropped again after each test.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "shared/records/wire_records.h"
#include "shared/records/contract_trade_info.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/frontend_services.h"
#include "platform/os/code_page.h"

namespace tillerbay::testing {

// Expected texts are written as UTF-8 literals and converted here to compare with GBK output.
inline std::string gbk(const char* utf8) { return platform::os::utf8ToGbk(utf8); }

class ContractTablesTest : public ::testing::Test {
protected:
    // The proxy and the services often refer to objects of the running test, so they are
    // uninstalled here before a later test can reach them.
    void TearDown() override {
        resetFrontendContractTables();
        frontendAccountList.reset();
        installContractClientProxy(nullptr);
        installContractAppServices({});
    }

    // The capacity counts only when this call creates the table; an existing one is returned
    // unchanged.
    static std::shared_ptr<ContractTable> table(int exchangeType, int capacity = 256) {
        std::shared_ptr<ContractTable> t = frontendContractTable(exchangeType);
        if (!t) {
            t = std::make_shared<ContractTable>(capacity);
            replaceFrontendContractTable(exchangeType, t);
        }
        return t;
    }

    // A record as the contract list delivers it.
    static ContractTradeInfo& add(int exchangeType, const char* code, int kind, double multiplier = 10,
                                  double tick = 1) {
        ContractTradeInfo* info = table(exchangeType)->findOrAcquire(code);
        // The code may already have a record; wiping it makes a second add start from zero instead
        // of keeping old option fields.
        std::memset(static_cast<void*>(info), 0, sizeof *info);
        info->kind = kind;
        copyFixedText(info->contract, code);
        copyFixedText(info->name, (std::string("name-") + code).c_str());
        info->multiplier = multiplier;
        info->minTick = tick;
        // Kinds 1 and 3 are options, any other kind is not.
        info->isOption = kind == 1 || kind == 3;
        return *info;
    }

    static ContractTradeInfo& addOption(int exchangeType, const char* code, int kind, const char* underlying,
                                        int callOrPut, double strike, int32_t expire, double multiplier = 10000,
                                        double tick = 0.0001) {
        ContractTradeInfo& info = add(exchangeType, code, kind, multiplier, tick);
        copyFixedText(info.underlying, underlying);
        info.callOrPut = callOrPut;
        info.strike = strike;
        info.expireDate = expire;
        return info;
    }

    // The list is created with the first account and owns the accounts.
    static void addAccount(const char* id, int32_t exchangeType) {
        if (!frontendAccountList) {
            frontendAccountList = std::make_unique<FrontendAccountList>();
        }
        auto account = std::make_unique<CTPAccount>();
        copyFixedText(account->id, id);
        account->exchange_type = exchangeType;
        frontendAccountList->push_back(std::move(account));
    }
};

} // namespace tillerbay::testing
