#pragma once
// What a host of the scrolling table view implements: every cell is drawn by the host and every user
// action is reported to it. Rows count from 1 (0 is the header), columns from 0. A host that does not
// need an operation keeps the default, which does nothing or answers as the table expects.

#include <cstdint>

#include "platform/gfx/d2d_types.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/win_types.h"

namespace tillerbay {
class D3DWindowContext;
}

namespace ui::controls {

class ZRTableScrollViewWnd;

class IZRTableScrollViewWndCallback {
 public:
  virtual ~IZRTableScrollViewWndCallback() = default;
  using HDC = platform::gfx::DC*;
  using RECT = platform::gfx::RECT;

  virtual void drawCellGdi(HDC, ZRTableScrollViewWnd*, int32_t /*row*/, int32_t /*column*/, const RECT& /*cell*/,
                           int32_t /*align*/) {}
  virtual void onCellClick(ZRTableScrollViewWnd*, int32_t /*row*/, int32_t /*column*/) {}
  virtual void onCellRightClick(ZRTableScrollViewWnd*, int32_t /*row*/, int32_t /*column*/) {}
  virtual void onCellDoubleClick(ZRTableScrollViewWnd*, int32_t /*row*/, int32_t /*column*/) {}
  virtual void onSortChanged(ZRTableScrollViewWnd*, int32_t /*column*/, int32_t /*newState*/) {}
  virtual int32_t preferredColumnWidth(ZRTableScrollViewWnd*, int32_t /*column*/) { return 0; }
  virtual void onVisibleRows(ZRTableScrollViewWnd*, int32_t /*firstIndex*/, int32_t /*endIndex*/) {}
  virtual void onPaintDone(ZRTableScrollViewWnd*) {}
  virtual void getCellText(ZRTableScrollViewWnd*, int32_t /*row*/, int32_t /*column*/, char* /*buffer*/,
                           int32_t /*capacity*/) {}
  virtual bool validateCellEdit(ZRTableScrollViewWnd*, int32_t /*row*/, int32_t /*column*/, const char* /*text*/) {
    return true;
  }
  virtual void commitCellEdit(ZRTableScrollViewWnd*, int32_t /*row*/, int32_t /*column*/, const char* /*text*/) {}
  virtual bool onCellWheel(ZRTableScrollViewWnd*, int32_t /*row*/, int32_t /*column*/, int16_t /*delta*/) {
    return false;
  }
  virtual void onEmptyClick(ZRTableScrollViewWnd*) {}
  virtual bool isCustomRow(ZRTableScrollViewWnd*, int32_t /*row*/) { return false; }
  virtual void drawCustomRowGdi(HDC, ZRTableScrollViewWnd*, int32_t /*row*/, const RECT& /*rowRect*/) {}
  virtual void onCustomRowClick(ZRTableScrollViewWnd*, int32_t /*row*/) {}
  virtual void drawCellD2D(tillerbay::D3DWindowContext*, ZRTableScrollViewWnd*, int32_t /*row*/, int32_t /*column*/,
                           const RECT& /*cell*/, int32_t /*align*/) {}
  virtual void drawCustomRowD2D(tillerbay::D3DWindowContext*, ZRTableScrollViewWnd*, int32_t /*row*/,
                                const platform::gfx::RectF& /*rowRect*/) {}
  virtual void onRowMoved(ZRTableScrollViewWnd*, int32_t /*fromRow*/, int32_t /*toPosition*/) {}
};

}  // namespace ui::controls
