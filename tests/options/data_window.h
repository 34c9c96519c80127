#pragma once
// The option overview pane's window as far as its data part needs it: the 16 ms data timer and the
// two hand-over messages go to the data part; the window counts what it saw.

#include <vector>

#include "options/chain/overview_data.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

class DataWindow : public platform::ui::Window {
public:
    options::OptionOverviewData* data = nullptr;
    int timerTicks = 0;
    std::vector<platform::ui::LPARAM> changes;  // lParam of every data-changed message
    int snapshotMessages = 0;

    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override {
        if (data != nullptr && m == platform::ui::WM_TIMER && w == options::kDataTimerId) {
            ++timerTicks;
            data->onDataTimer();
            return 0;
        }
        if (data != nullptr && m == options::kDataChangedMessage) {
            data->onDataChanged(l);
            changes.push_back(l);
            return 0;
        }
        if (data != nullptr && m == options::kSnapshotsReadyMessage) {
            ++snapshotMessages;
            data->onSnapshotsReady();
            return 0;
        }
        return defWindowProc(m, w, l);
    }
};
