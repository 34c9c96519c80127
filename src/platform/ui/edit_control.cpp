// The "Edit" and "RichEdit20W" system classes.
#include "platform/ui/system_classes.h"

namespace platform::ui::detail {

void createSystemControl(WindowRecord&, const CREATESTRUCTW&) {}

LRESULT editClassProc(WindowRecord& rec, UINT m, WPARAM w, LPARAM l) { return defaultProc(rec, m, w, l); }

}  // namespace platform::ui::detail
