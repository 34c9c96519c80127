#pragma once
// What the two upgrade popups show and how they behave, apart from drawing: the prompt's heading and
// wrapped release-note lines, its size, layout, note scrolling and close rule; the agent's progress
// window's size, layout, progress in thousandths and cancel request. The popup windows paint from
// these; lengths are 96-DPI pixels scaled by the UI scale (s(n) = n × scale rounded half up).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/win_types.h"

using platform::gfx::RECT;

// s(n): a 96-DPI length at the UI scale, rounded half up.
int scaledLength(int length96, double uiScale) noexcept;

// The width of a text in the system code page (GBK) in the body font.
using TextWidthFn = std::function<int(std::string_view gbkText)>;

inline constexpr int kUpgradeNoteVisibleLines = 8;
inline constexpr int kUpgradeResultLater = 1;
inline constexpr int kUpgradeResultUpgrade = 2;

// One release-note line wrapped to `width`, a character at a time (a byte 0x81-0xFE that is not the
// last byte starts a two-byte character): a character joins the line while it stays within the width,
// and an empty line always takes the next one. An empty input stays one empty line.
std::vector<std::string> wrapNoteLine(const std::string& gbkLine, int width, const TextWidthFn& measure);

class UpgradePromptModel {
public:
    // `noteUtf8` as the manifest has it; `captionWidth` the width of the caption text.
    UpgradePromptModel(double currentVersion, double newVersion, const std::string& noteUtf8, bool forced,
                       double uiScale, int lineHeight, int captionWidth, const TextWidthFn& measure);

    const std::vector<std::string>& headingLines() const { return heading_; }  // GBK
    const std::vector<std::string>& noteLines() const { return notes_; }       // GBK, wrapped
    bool forced() const { return forced_; }
    bool hasLaterButton() const { return !forced_; }
    int visibleNoteLines() const { return visible_; }
    int firstVisibleLine() const { return first_; }

    // The client size of the popup.
    int width() const { return width_; }
    int height() const;
    RECT noteBox(const RECT& client) const;  // empty without note lines
    RECT upgradeButton(const RECT& client) const;
    RECT laterButton(const RECT& client) const;

    // A forced prompt agrees only to "立即升级" (its close button and Escape do nothing).
    bool mayClose(int code) const { return !forced_ || code == kUpgradeResultUpgrade; }
    // Scrolls the note by -(delta / 120) lines, clamped; true when the first visible line changed.
    bool onWheel(int delta);

private:
    int s(int n) const { return scaledLength(n, scale_); }

    std::vector<std::string> heading_;
    std::vector<std::string> notes_;
    bool forced_;
    double scale_;
    int lineHeight_;
    int width_;
    int visible_ = 0;
    int first_ = 0;
};

class UpgradeProgressModel {
public:
    UpgradeProgressModel(double uiScale, int lineHeight, int captionWidth);

    const std::string& heading() const { return heading_; }  // UTF-8
    const std::string& status() const { return status_; }    // UTF-8
    int permille() const { return permille_; }
    bool cancelRequested() const { return cancelRequested_; }

    void setHeading(std::string text) { heading_ = std::move(text); }
    // Ignored once cancel was requested; true when the text changed.
    bool setStatus(std::string text);
    // With a positive total, progress = done × 1000 / total clamped to 0..1000; true when it changed.
    bool setProgress(long long done, long long total);
    // Only the first time: the flag, the status "正在取消…"; true then (the button is disabled).
    bool requestCancel();

    int width() const { return width_; }
    int height() const;
    RECT textRect(const RECT& client) const;
    RECT barRect(const RECT& client) const;
    RECT cancelButton(const RECT& client) const;
    // The filled part of the bar (width bar × progress / 1000; empty under one pixel).
    RECT barFill(const RECT& client) const;

private:
    int s(int n) const { return scaledLength(n, scale_); }

    std::string heading_ = "正在准备升级…";
    std::string status_;
    int permille_ = 0;
    bool cancelRequested_ = false;
    double scale_;
    int lineHeight_;
    int width_;
};
