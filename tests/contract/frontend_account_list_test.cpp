#include "contract/frontend_account_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shared/records/wire_records.h"

namespace tillerbay {
namespace {

class FrontendAccountListTest : public ::testing::Test {
protected:
    void TearDown() override { frontendAccountList.reset(); }

    static std::unique_ptr<CTPAccount> account(const char* id, const char* name, int32_t kind) {
        auto record = std::make_unique<CTPAccount>();
        copyFixedText(record->id, id);
        copyFixedText(record->account_name, name);
        record->exchange_type = kind;
        return record;
    }

    static std::vector<std::string> order() {
        std::vector<std::string> ids;
        for (const auto& a : *frontendAccountList) {
            ids.push_back(a ? a->id : "null");
        }
        return ids;
    }
};

TEST_F(FrontendAccountListTest, AbsentListFindsNothingAndSortsNothing) {
    EXPECT_EQ(findAccountById("A1"), nullptr);
    sortAccountList();
    EXPECT_EQ(frontendAccountList, nullptr);
}

TEST_F(FrontendAccountListTest, SortsByKindRankThenGbkNameStably) {
    frontendAccountList = std::make_unique<FrontendAccountList>();
    frontendAccountList->push_back(account("k4", "a", 4));
    frontendAccountList->push_back(account("sopt", "z", 3));
    frontendAccountList->push_back(nullptr);
    frontendAccountList->push_back(account("k2", "a", 2));
    frontendAccountList->push_back(account("ctpABD", "ABD", 0));
    frontendAccountList->push_back(account("k1", "a", 1));
    frontendAccountList->push_back(account("ctpabc", "abc", 0));
    frontendAccountList->push_back(account("ctpdup1", "same", 0));
    frontendAccountList->push_back(account("ctpdup2", "SAME", 0));
    sortAccountList();
    EXPECT_EQ(order(), (std::vector<std::string>{"ctpabc", "ctpABD", "ctpdup1", "ctpdup2", "sopt", "k1", "k2",
                                                 "k4", "null"}));
    ASSERT_NE(findAccountById("sopt"), nullptr);
    EXPECT_EQ(findAccountById("sopt")->exchange_type, 3);
    EXPECT_EQ(findAccountById("nope"), nullptr);
    EXPECT_EQ(findAccountById(nullptr), nullptr);

    clearAccountList(*frontendAccountList);
    EXPECT_TRUE(frontendAccountList->empty());
    EXPECT_EQ(frontendAccountList->capacity(), 0u);
}

} // namespace
} // namespace tillerbay
