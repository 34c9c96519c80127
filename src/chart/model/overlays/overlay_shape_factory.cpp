/*
 * Maps a tool code to its class, then sets what differs between the codes sharing that class. Both
 * factories go through makeClass and return null when it does; they differ in when
 * applyToolSettings runs and whether fromJson follows it. Since the base fromJson keeps some
 * fields when their keys are missing, settings applied before it act as defaults for saved
 * drawings.
 */
#include "chart/model/overlays/overlay_shape_factory.h"

#include <json/json.h>

#include "chart/model/overlays/annotation_tools.h"
#include "chart/model/overlays/area_tools.h"
#include "chart/model/overlays/line_tools.h"
#include "chart/model/overlays/ratio_wave_tools.h"
#include "chart/model/overlays/volume_profile_tool.h"
#include "chart/model/overlays/vwap_tool.h"

namespace tillerbay {

namespace {

// The class of a code with the base defaults; null for an unknown code.
std::unique_ptr<ZROverlayShape> makeClass(int32_t code) {
  std::unique_ptr<ZROverlayShape> s;
  switch (code) {
    case 1: case 2: case 3: case 4: s = std::make_unique<ZROverlayShapeRayLine>(); break;
    case 41: s = std::make_unique<ZROverlayShapeTrendAngle>(); break;
    case 13: case 14: case 15: case 16: s = std::make_unique<ZROverlayShapeHVLine>(); break;
    case 42: s = std::make_unique<ZROverlayShapeBrush>(); break;
    case 17: case 21: case 22: s = std::make_unique<ZROverlayShapeRect>(); break;
    case 18: s = std::make_unique<ZROverlayShapeEllipse>(); break;
    case 19: s = std::make_unique<ZROverlayShapeTriangle>(); break;
    case 20: s = std::make_unique<ZROverlayShapeChannel>(); break;
    case 23: case 24: case 25: case 26: case 27: s = std::make_unique<ZROverlayShapeMarker>(); break;
    case 5: case 28: s = std::make_unique<ZROverlayShapeText>(); break;
    case 29: s = std::make_unique<ZROverlayShapeCallout>(); break;
    case 30: s = std::make_unique<ZROverlayShapePriceLabel>(); break;
    case 31: case 32: case 33: s = std::make_unique<ZROverlayShapeFibonacci>(); break;
    case 34: case 35: case 36: case 37: case 38: s = std::make_unique<ZROverlayShapeElliott>(); break;
    // These classes return early and skip the shapeType assignment below, so they keep the type
    // their constructors leave; the profile is given the code for that reason.
    case 11: return std::make_unique<ZROverlayShapeVWAP>();
    case 9: case 39: case 40: return std::make_unique<ZROverlayShapeVolumeProfile>(code);
    default: return nullptr;
  }
  // Set after construction, so a constructor cannot read the code from shapeType. Codes that share
  // a class, such as 1 to 4, are told apart by it.
  s->shapeType = code;
  return s;
}

// The tool's settings of the drawing menu.
void applyToolSettings(ZROverlayShape& s, int32_t code) {
  switch (code) {
    case 2: case 3: case 31: case 32: case 33: case 41:
      // Both flags are true by default, so code 1, which is not listed, stays extended both ways.
      s.isExtendLeft = s.isExtendRight = false;
      break;
    case 4: s.isExtendLeft = false; break;
    case 13: case 14: case 16: s.showPriceLabel = true; break;
    case 5: s.textColor = 0xFFFFFF; s.shapeText = "文本"; break;
    case 28: s.textColor = 0xFFFFFF; s.shapeText = "注释"; break;
    case 29: s.textColor = 0xFFFFFF; s.shapeText = "标注"; break;
    // The base text colour 0x0000FF is red in this byte order; these tools start with white.
    case 30: case 34: case 35: case 36: case 37: case 38: s.textColor = 0xFFFFFF; break;
    default: break;
  }
}

}  // namespace

std::unique_ptr<ZROverlayShape> createOverlayShape(int32_t code, double priceTick) {
  std::unique_ptr<ZROverlayShape> s = makeClass(code);
  if (!s) return nullptr;
  applyToolSettings(*s, code);
  s->priceTick = priceTick;
  return s;
}

std::unique_ptr<ZROverlayShape> createOverlayShapeFromJson(int32_t code, const Json::Value& object, double priceTick) {
  std::unique_ptr<ZROverlayShape> s = makeClass(code);
  if (!s) return nullptr;
  s->priceTick = priceTick;
  const bool line = code >= 1 && code <= 4;
  // Lines skip the tool settings, so a key missing from the object falls back to the base
  // defaults.
  if (!line) applyToolSettings(*s, code);
  s->fromJson(object);
  if (line) {
    // Assigned again after loading, so the code wins over whatever the class's fromJson left.
    s->shapeType = code;
    // Has to follow fromJson, which overwrites isExtendLeft. A ray saved with isExtendLeft true
    // and no "propVer" ends up false; with "propVer" it stays true.
    if (code == 4 && !object.isMember("propVer")) s->isExtendLeft = false;
  }
  return s;
}

}  // namespace tillerbay
