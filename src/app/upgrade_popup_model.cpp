#include "app/upgrade_popup_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/program_title.h"
#include "app/update_manifest.h"
#include "core/code_page.h"

int scaledLength(int length96, double uiScale) noexcept {
    return static_cast<int>(std::floor(length96 * uiScale + 0.5));
}

std::vector<std::string> wrapNoteLine(const std::string& gbkLine, int width, const TextWidthFn& measure) {
    std::vector<std::string> out;
    std::string line;
    for (std::size_t i = 0; i < gbkLine.size();) {
        const unsigned char b = static_cast<unsigned char>(gbkLine[i]);
        const std::size_t n = (b >= 0x81 && b <= 0xFE && i + 1 < gbkLine.size()) ? 2 : 1;
        const std::string ch = gbkLine.substr(i, n);
        if (!line.empty() && measure(line + ch) > width) {
            out.push_back(line);
            line.clear();
        }
        line += ch;
        i += n;
    }
    out.push_back(line);
    return out;
}

UpgradePromptModel::UpgradePromptModel(double currentVersion, double newVersion, const std::string& noteUtf8, bool forced,
                                       double uiScale, int lineHeight, int captionWidth, const TextWidthFn& measure)
    : forced_(forced), scale_(uiScale), lineHeight_(lineHeight) {
    char first[128];
    std::snprintf(first, sizeof first, "当前版本 %s，最新版本 %s。", programVersionText(currentVersion).c_str(),
                  programVersionText(newVersion).c_str());
    heading_ = {utf8ToAcpString(first), utf8ToAcpString(forced ? "这是一次重要升级，请立即更新。" : "建议更新到最新版本。")};
    width_ = std::max(s(430), captionWidth);
    if (!noteUtf8.empty()) {
        const int noteWidth = width_ - 2 * s(10) - s(20) - s(20) - 2;
        for (const std::string& line : ::noteLines(utf8ToAcpString(noteUtf8))) {
            for (std::string& piece : wrapNoteLine(line, noteWidth, measure)) notes_.push_back(std::move(piece));
        }
        while (notes_.size() > 1 && notes_.back().empty()) notes_.pop_back();
        visible_ = std::min(static_cast<int>(notes_.size()), kUpgradeNoteVisibleLines);
    }
}

int UpgradePromptModel::height() const {
    int h = 2 * s(16) + s(30) + 2 * lineHeight_ + s(16);
    if (!notes_.empty()) h += s(12) + visible_ * lineHeight_ + 2 * s(10);
    return h;
}

RECT UpgradePromptModel::noteBox(const RECT& client) const {
    if (notes_.empty()) return {};
    RECT r;
    r.left = client.left + s(20);
    r.right = client.right - s(20);
    r.top = client.top + 2 * lineHeight_ + s(16) + s(12);
    r.bottom = r.top + visible_ * lineHeight_ + 2 * s(10);
    return r;
}

RECT UpgradePromptModel::upgradeButton(const RECT& client) const {
    RECT r;
    r.left = client.right - s(96) - s(20);
    r.top = client.bottom - s(30) - s(16);
    r.right = r.left + s(96);
    r.bottom = r.top + s(30);
    return r;
}

RECT UpgradePromptModel::laterButton(const RECT& client) const {
    RECT r = upgradeButton(client);
    r.left -= s(12) + s(96);
    r.right = r.left + s(96);
    return r;
}

bool UpgradePromptModel::onWheel(int delta) {
    const int lines = static_cast<int>(notes_.size());
    if (lines <= visible_) return false;
    const int next = std::clamp(first_ - delta / 120, 0, lines - visible_);
    if (next == first_) return false;
    first_ = next;
    return true;
}

UpgradeProgressModel::UpgradeProgressModel(double uiScale, int lineHeight, int captionWidth)
    : scale_(uiScale), lineHeight_(lineHeight), width_(std::max(scaledLength(430, uiScale), captionWidth)) {}

bool UpgradeProgressModel::setStatus(std::string text) {
    if (cancelRequested_ || text == status_) return false;
    status_ = std::move(text);
    return true;
}

bool UpgradeProgressModel::setProgress(long long done, long long total) {
    if (total <= 0) return false;
    const int next = static_cast<int>(std::clamp(done * 1000 / total, 0LL, 1000LL));
    if (next == permille_) return false;
    permille_ = next;
    return true;
}

bool UpgradeProgressModel::requestCancel() {
    if (cancelRequested_) return false;
    cancelRequested_ = true;
    status_ = "正在取消…";
    return true;
}

int UpgradeProgressModel::height() const {
    return s(16) + s(16) + 2 * lineHeight_ + s(30) + s(18) + s(8) + s(12);
}

RECT UpgradeProgressModel::textRect(const RECT& client) const {
    return {client.left + s(20), client.top + s(16), client.right - s(20), client.top + 2 * lineHeight_ + s(16)};
}

RECT UpgradeProgressModel::barRect(const RECT& client) const {
    const RECT text = textRect(client);
    return {text.left, text.bottom + s(12), text.right, text.bottom + s(12) + s(8)};
}

RECT UpgradeProgressModel::cancelButton(const RECT& client) const {
    const int left = client.right - s(96) - s(20);
    const int top = client.bottom - s(30) - s(16);
    return {left, top, left + s(96), top + s(30)};
}

RECT UpgradeProgressModel::barFill(const RECT& client) const {
    RECT bar = barRect(client);
    const int width = static_cast<int>(static_cast<long long>(bar.right - bar.left) * permille_ / 1000);
    if (width < 1) return {};
    bar.right = bar.left + width;
    return bar;
}
