/*
 * Turns the ladder's settings to and from JSON and keeps one process-wide copy of the window
 * defaults document. load fills the fields from saved state and falls back on defaultRowHeight,
 * which shares the cached document and its mutex with saveDefaultRowHeight and
 * resetWindowDefaults. The file is read on first use, so later edits from outside are not seen
 * until the cache is reset.
 */
#include "panes/chart/dom/dom_settings.h"

#include <mutex>

#include "app/json_files.h"
#include "app/kestrune_app.h"
#include "core/trace_print_utf8.h"

namespace panes::chart::dom {

namespace {

struct WindowDefaults {
  std::mutex mutex;
  bool loaded = false;
  Json::Value document{Json::objectValue};
};

WindowDefaults& windowDefaults() {
  static WindowDefaults d;
  return d;
}

// The caller holds the mutex.
Json::Value& loadedDocument(WindowDefaults& d) {
  // Whatever the read returns is kept, so the file is not read again until resetWindowDefaults
  // clears the flag.
  if (!d.loaded) {
    d.document = readJsonFile(windowDefaultsPath());
    d.loaded = true;
  }
  return d.document;
}

// isInt comes before asInt, so a value such as 3000000000 is skipped rather than converted. With
// the range 12..100, a saved 30 is taken and 101 leaves the field alone.
void takeInt(const Json::Value& v, const char* key, int lo, int hi, int& field) {
  if (!v.isMember(key) || !v[key].isInt()) return;
  const int n = v[key].asInt();
  if (n >= lo && n <= hi) field = n;
}

void takeBool(const Json::Value& v, const char* key, bool& field) {
  if (v.isMember(key) && v[key].isBool()) field = v[key].asBool();
}

}  // namespace

Json::Value DomSettings::toJson() const {
  Json::Value v(Json::objectValue);
  v["noClick"] = noClick;
  v["autoCenter"] = autoCenter;
  v["offsetMode"] = offsetMode;
  v["timeCondition"] = timeCondition;
  v["centerBasis"] = centerBasis;
  v["priceMode"] = priceMode;
  v["addTick"] = addTick;
  v["quantity"] = quantity;
  v["rowHeight"] = rowHeight;
  v["quantity1"] = quantity1;
  return v;
}

void DomSettings::load(const Json::Value& dom) {
  if (!dom.isObject()) {
    rowHeight = defaultRowHeight();
    return;
  }
  takeBool(dom, "noClick", noClick);
  takeBool(dom, "autoCenter", autoCenter);
  takeInt(dom, "offsetMode", 0, 3, offsetMode);
  takeInt(dom, "timeCondition", 0, 2, timeCondition);
  takeInt(dom, "centerBasis", 0, 4, centerBasis);
  takeInt(dom, "priceMode", 0, 1, priceMode);
  takeInt(dom, "addTick", -kMaxAddTick, kMaxAddTick, addTick);
  takeInt(dom, "quantity", 1, kMaxQuantity, quantity);
  takeInt(dom, "quantity1", 1, kMaxQuantity, quantity1);
  // A present but unusable height keeps the current field; a missing key asks for the window
  // default instead.
  if (dom.isMember("rowHeight"))
    takeInt(dom, "rowHeight", kMinRowHeight, kMaxRowHeight, rowHeight);
  else
    rowHeight = defaultRowHeight();
}

std::filesystem::path windowDefaultsPath() {
  const std::string root = appRootDir();
  return std::filesystem::path(root.empty() ? "." : root) / "conf" / "window_defaults.json";
}

int defaultRowHeight() {
  WindowDefaults& d = windowDefaults();
  std::lock_guard lock(d.mutex);
  const Json::Value& doc = loadedDocument(d);
  int height = kDefaultRowHeight;
  takeInt(doc, "recentDomRowHeight", kMinRowHeight, kMaxRowHeight, height);
  return height;
}

bool saveDefaultRowHeight(int rowHeight) {
  WindowDefaults& d = windowDefaults();
  std::lock_guard lock(d.mutex);
  Json::Value& doc = loadedDocument(d);
  if (!doc.isObject()) doc = Json::Value(Json::objectValue);
  // The cached document changes before the write, so after a failed save this process still uses
  // the new height. The document's other keys are written back with it.
  doc["recentDomRowHeight"] = rowHeight;
  if (writeJsonFileAtomic(windowDefaultsPath(), doc)) return true;
  TracePrintUtf8("[WINDOW-STATE] DOM creation row height save failed\n");
  return false;
}

void resetWindowDefaults() {
  WindowDefaults& d = windowDefaults();
  std::lock_guard lock(d.mutex);
  d.loaded = false;
  d.document = Json::Value(Json::objectValue);
}

}  // namespace panes::chart::dom
