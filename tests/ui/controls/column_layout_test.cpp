// The saved column widths: scaling on the way out and in, the header test, widths that may not stand,
// keys that make a table neither write nor read, and the row-height extents of the tables.

#include <gtest/gtest.h>

#include <json/reader.h>

#include "app/ui_scale.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/ui/testing.h"
#include "scale_at_dpi.h"
#include "ui/controls/tables/column_layout.h"
#include "ui/controls/tables/scaled_extent.h"

namespace {

using namespace ui::controls;

struct Columns {
  std::vector<TableColumn*> list;
  Columns(std::initializer_list<const char*> keys, float width = 100) {
    for (const char* k : keys) {
      list.push_back(makeTableColumn(k, k, width));
      list.back()->defaultWidth = 77;
    }
  }
  ~Columns() {
    for (TableColumn* c : list) delete c;
  }
  TableColumn& operator[](size_t i) { return *list[i]; }
};

Json::Value parse(const char* text) {
  Json::Value v;
  Json::CharReaderBuilder b;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(b.newCharReader());
  EXPECT_TRUE(reader->parse(text, text + std::strlen(text), &v, &errors)) << text;
  return v;
}

TEST(ColumnLayout, ColumnLayoutWritesAtOneScaleAndReadsAtAnother) {
  Columns a({"name", "price", "blank"});
  a[0].width = 200;
  a[2].width = 0;
  const Json::Value doc = writeColumnWidthsJson(a.list, 1.25f, "columns-v1");
  ASSERT_TRUE(doc.isObject());
  EXPECT_TRUE(doc["version"].isInt());
  EXPECT_EQ(doc["version"].asInt(), 1);
  EXPECT_EQ(doc["schema"].asString(), "columns-v1");
  EXPECT_TRUE(doc["widths"]["name"].isDouble());
  EXPECT_DOUBLE_EQ(doc["widths"]["name"].asDouble(), 160.0);
  EXPECT_DOUBLE_EQ(doc["widths"]["price"].asDouble(), 80.0);
  EXPECT_TRUE(doc["widths"].isMember("blank") && doc["widths"]["blank"].isNull()) << "width 0 is written as null";

  Columns b({"name", "price", "blank"}, 50);
  b[1].minWidth = 130;
  EXPECT_TRUE(readColumnWidthsJson(doc, b.list, 1.5f, "columns-v1"));
  EXPECT_FLOAT_EQ(b[0].width, 240);
  EXPECT_FLOAT_EQ(b[0].layoutWidth, 240);
  EXPECT_FLOAT_EQ(b[1].width, 130) << "the minimum wins over 80 x 1.5";
  EXPECT_FLOAT_EQ(b[2].width, 77) << "a stored null restores the default width";

  Columns bad({"x"});
  bad[0].width = -3;
  EXPECT_FALSE(writeColumnWidthsJson(bad.list, 1.0f, "columns-v1")["widths"].isMember("x")) << "a negative width is left out";
  for (float scale : {0.0f, -1.0f, 33.0f}) {
    EXPECT_TRUE(writeColumnWidthsJson(a.list, scale, "columns-v1").isNull()) << scale;
    EXPECT_FALSE(readColumnWidthsJson(doc, b.list, scale, "columns-v1")) << scale;
  }
}

TEST(ColumnLayout, ColumnLayoutBadDocumentsChangeNothing) {
  const struct {
    const char* doc;
    bool accepted;
  } cases[] = {
      {R"({"version":1,"schema":"columns-v1","widths":{"a":120}})", true},
      {R"({"version":1.0,"schema":"columns-v1","widths":{"a":120}})", true},
      {R"({"version":"1","schema":"columns-v1","widths":{"a":120}})", false},
      {R"({"version":2,"schema":"columns-v1","widths":{"a":120}})", false},
      {R"({"version":true,"schema":"columns-v1","widths":{"a":120}})", false},
      {R"({"version":1,"schema":"columns-v2","widths":{"a":120}})", false},
      {R"({"version":1,"schema":"columns-v1","widths":[120]})", false},
      {R"({"version":1,"widths":{"a":120}})", false},
      {R"([1])", false},
  };
  for (const auto& c : cases) {
    Columns cols({"a", "b"});
    const Json::Value doc = parse(c.doc);
    EXPECT_EQ(hasValidColumnWidthsHeader(doc, "columns-v1"), c.accepted) << c.doc;
    EXPECT_EQ(readColumnWidthsJson(doc, cols.list, 1.0f, "columns-v1"), c.accepted) << c.doc;
    EXPECT_FLOAT_EQ(cols[0].width, c.accepted ? 120 : 100) << c.doc;
    EXPECT_FLOAT_EQ(cols[1].width, 100) << "a column the document does not name keeps its width";
  }
  // Widths that may not stand leave their column alone; the others are still applied.
  for (const char* value : {"\"120\"", "-5", "0", "100000", "true", "[1]", "{}"}) {
    Columns cols({"a", "b"});
    const std::string text =
        std::string(R"({"version":1,"schema":"columns-v1","widths":{"b":90,"a":)") + value + "}}";
    EXPECT_TRUE(readColumnWidthsJson(parse(text.c_str()), cols.list, 1.0f, "columns-v1")) << value;
    EXPECT_FLOAT_EQ(cols[0].width, 100) << value;
    EXPECT_FLOAT_EQ(cols[1].width, 90) << value;
  }
  Columns cols({"a"});
  EXPECT_FALSE(readColumnWidthsJson(parse(R"({"version":1,"schema":"columns-v1","widths":{"a":"120"}})"), cols.list,
                                    1.0f, "columns-v1"))
      << "nothing applied";
  EXPECT_TRUE(readColumnWidthsJson(parse(R"({"version":1,"schema":"columns-v1","widths":{"a":99999}})"), cols.list,
                                   1.0f, "columns-v1"));
  EXPECT_FLOAT_EQ(cols[0].width, 99999);
}

TEST(ColumnLayout, ColumnLayoutInvalidKeysNeitherWriteNorRead) {
  const Json::Value doc = parse(R"({"version":1,"schema":"columns-v1","widths":{"a":120,"b":130}})");
  Columns twice({"a", "a"});
  EXPECT_FALSE(columnKeysValid(twice.list));
  EXPECT_TRUE(writeColumnWidthsJson(twice.list, 1.0f, "columns-v1").isNull());
  EXPECT_FALSE(readColumnWidthsJson(doc, twice.list, 1.0f, "columns-v1"));
  EXPECT_FLOAT_EQ(twice[0].width, 100);
  Columns emptyKey({"a", ""});
  EXPECT_FALSE(columnKeysValid(emptyKey.list));
  EXPECT_FALSE(readColumnWidthsJson(doc, emptyKey.list, 1.0f, "columns-v1"));
  std::vector<TableColumn*> none;
  EXPECT_TRUE(writeColumnWidthsJson(none, 1.0f, "columns-v1").isNull());
  EXPECT_FALSE(readColumnWidthsJson(doc, none, 1.0f, "columns-v1"));
  std::vector<TableColumn*> withNull{nullptr};
  EXPECT_FALSE(columnKeysValid(withNull));
}

class ScaledExtent : public ::testing::Test {
 protected:
  void SetUp() override { platform::ui::testing::StartOffscreen(); }
  static void at(uint32_t dpi) { kestrune_ui_test::scaleAtDpi(dpi); }
  void TearDown() override {
    kestrune_ui_test::resetScale();
    setUiFontSize(13);
  }
};

TEST_F(ScaledExtent, ScaledExtentAddsMetricUnitsAndPixels) {
  setUiFontSize(13);
  at(120);
  const int textHeight = chart::engine::getUIScaleFontSet()->metrics[chart::engine::TextHeight];
  EXPECT_EQ(computeScaledExtent({chart::engine::TextHeight, 1, 8, 1, 0}), textHeight + 10);
  at(144);
  const struct {
    ScaledExtentSpec spec;
    int32_t pixels;
  } cases[] = {
      {{8, 1, 0, 0, 4}, 20 + 4},  // the font pixel size 13 x 1.5, rounded
      {{-1, 5, 0, 0, 3}, 3},      // no metric: only the raw pixels
      {{9, 5, 0, 0, 3}, 3},
      {{-1, 0, 3, 3, 0}, 15},     // each unit rounded on its own: 3 x 5, not round(13.5)
      {{8, 2, 0, 0, 0}, 40},
  };
  for (const auto& c : cases)
    EXPECT_EQ(computeScaledExtent(c.spec), c.pixels) << c.spec.metricId << "," << c.spec.metricCount;
}

}  // namespace
