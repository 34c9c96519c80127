#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <json/value.h>

#include "contract/json_file.h"
#include "contract/order_texts.h"
#include "contract/value_helpers.h"
#include "platform/os/code_page.h"
#include "platform/os/process.h"

namespace tillerbay {
namespace {

std::string gbk(const char* utf8) { return platform::os::utf8ToGbk(utf8); }

// Named after this process: another run of the suite on the machine runs the same test at once.
std::filesystem::path uniqueTempDir(const std::string& name) {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("ks_contract_" + name + "_" + std::to_string(platform::os::currentProcessId()) + "_" +
                std::to_string(counter++));
    std::filesystem::create_directories(dir);
    return dir;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(OrderTexts, StatusCodesAndCombinationNames) {
    EXPECT_EQ(orderStatusCodeText(4), gbk("全部成交"));
    EXPECT_EQ(orderStatusCodeText(7), gbk("未成交不在队列中"));
    EXPECT_EQ(orderStatusCodeText(0), gbk("未知"));
    EXPECT_EQ(orderStatusCodeText(8), gbk("未知"));
    EXPECT_EQ(combTypeName("KKS"), gbk("宽跨式"));
    EXPECT_EQ(combTypeName("PNSJC"), gbk("认沽牛市"));
    EXPECT_STREQ(combTypeName("KSX"), "");
    EXPECT_STREQ(combTypeName("cnsjc"), "");
    EXPECT_STREQ(combTypeName(nullptr), "");
}

TEST(ValueHelpers, PriceFormatForTick) {
    struct Case {
        double tick;
        const char* format;
    };
    const Case cases[] = {
        {std::nan(""), "%.2f"}, {0, "%.2f"},      {-1, "%.2f"},       {5, "%.0f"},     {1, "%.0f"},
        {0.2, "%.1f"},          {0.01, "%.2f"},   {0.005, "%.3f"},    {0.001, "%.3f"}, {0.0005, "%.4f"},
        {0.0001, "%.4f"},       {static_cast<double>(0.0001f), "%.4f"}, {0.00005, "%.5f"},
    };
    for (const Case& c : cases) {
        char buffer[8];
        EXPECT_STREQ(priceFormatForTick(c.tick, buffer), c.format) << c.tick;
    }
}

TEST(ValueHelpers, SqlTextOrNull) {
    EXPECT_FALSE(sqlTextOrNull(nullptr));
    EXPECT_FALSE(sqlTextOrNull(""));
    EXPECT_FALSE(sqlTextOrNull("   "));
    EXPECT_FALSE(sqlTextOrNull(" \t\r\n"));
    EXPECT_EQ(sqlTextOrNull(" x ").value(), "x");
    EXPECT_EQ(sqlTextOrNull("\ta b\n").value(), "a b");
    EXPECT_EQ(sqlTextOrNull(std::string(4093, 'y').c_str()).value().size(), 4093u);
    EXPECT_FALSE(sqlTextOrNull(std::string(4094, 'y').c_str()));
    EXPECT_EQ(sqlTextOrNull((" " + std::string(4093, 'y') + "  ").c_str()).value().size(), 4093u);
}

TEST(JsonFile, WritesUtf8WithIndentAndNullAsEmptyObject) {
    const auto dir = uniqueTempDir("json");
    const auto path = dir / "state.json";
    Json::Value value(Json::objectValue);
    value["name"] = "螺纹钢";
    value["n"] = 3;
    std::string error;
    ASSERT_TRUE(writeJsonFile(value, path.string(), &error)) << error;
    const std::string text = readFile(path);
    EXPECT_NE(text.find("\"name\" : \"螺纹钢\""), std::string::npos) << text;
    EXPECT_NE(text.find("\n  \"n\""), std::string::npos) << text;

    ASSERT_TRUE(writeJsonFile(Json::Value(), path.string()));
    EXPECT_EQ(readFile(path), "{}");
    std::filesystem::remove_all(dir);
}

TEST(JsonFile, FailureIsReportedAndKeepsTheOldFile) {
    const auto dir = uniqueTempDir("json_fail");
    std::string error;
    EXPECT_FALSE(writeJsonFile(Json::Value(1), (dir / "missing" / "x.json").string(), &error));
    EXPECT_FALSE(error.empty());

    // A path that is a folder cannot be replaced; nothing inside it is touched.
    std::filesystem::create_directories(dir / "folder");
    std::ofstream(dir / "folder" / "keep.txt") << "keep";
    EXPECT_FALSE(writeJsonFile(Json::Value(1), (dir / "folder").string()));
    EXPECT_EQ(readFile(dir / "folder" / "keep.txt"), "keep");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace tillerbay
