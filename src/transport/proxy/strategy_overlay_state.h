#pragma once
// The layout, hover and drag state of a strategy's overlay on price charts: the card with its
// buttons, the trailing-stop tag, the position labels and which part of it the pointer is over. One
// record per strategy of the front end's strategy map, touched only while the map is held, so every
// chart of a strategy shares it. Pixel values are floats unless said otherwise.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/d2d_types.h"

// Parts of the overlay a hit test reports (StrategyOverlayState::hitCode).
enum StrategyOverlayPart : int32_t {
  kOverlayNothing = -1,
  kOverlayCard = 1,
  kOverlayClose = 2,
  kOverlayTriggerLine = 3,
  kOverlayTrailTag = 4,
  kOverlayLock = 5,
  kOverlayLink = 6,
  kOverlayStatusBadge = 7,
  kOverlayRound = 8,
  kOverlayRun = 9,
  kOverlayStopText = 10,
};

// What the card shows of one leg: its held and floating P&L, and the value the payoff model takes.
struct StrategyLegFigures {
  double heldPnl = 0, floatPnl = 0, payoffValue = 0;
};

struct StrategyOverlayState {
  int32_t selectedLeg = -1;    // outside 0 .. legs - 1: the whole strategy
  int32_t hitTriggerLine = -1;  // index in the strategy's live trigger-line order
  int32_t triggerLineEnd = 0;   // 0 first, 1 second point
  int32_t triggerLineHit = 0;   // 0 none, 1 the line, 2 an end point
  float cardX = std::nanf(""), cardY = std::nanf("");  // NaN in both: no card
  bool cardPinned = false;
  float cardDragStartX = std::nanf(""), cardDragStartY = std::nanf("");  // the card at a drag's press
  bool anchorSaved = false;  // a card drag is running: the strategy's anchor at its start
  int32_t savedAnchorTime = 0;
  double savedAnchorPrice = 0;
  int32_t cardWidth = 0, cardHeight = 0, lineHeight = 0;
  platform::gfx::RectF closeButton{}, lockButton{}, linkButton{}, statusBadge{}, roundButton{}, runButton{}, stopText{};
  int32_t tagWidth = 0, tagHeight = 0, tagX = 0;
  int32_t hitCode = kOverlayNothing;
  bool dragging = false;  // a trailing-stop drag is running
  int32_t savedTrailStopTick = 0;
  double savedInitStopPrice = 0, savedTrailStopPrice = 0;
  double positionLabelPrice = 0, floatLabelPrice = 0;
  double heldPnl = 0, floatPnl = 0;
  int32_t drawFlags = 7;  // bit 0 card, bit 1 position labels and trailing stop, bit 2 trade markers
  int32_t displayValue = 7;  // the chart's last auto-trade editing value
  std::vector<std::string> lines;  // the card's text lines (UTF-8)
  int32_t lineCount = 0;
  StrategyLegFigures legFigures[4] = {};
};
