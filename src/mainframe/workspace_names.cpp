#include "mainframe/workspace_names.h"

#include <string_view>

namespace {

constexpr std::u16string_view kForbidden = u"\\/:*?\"<>|";

char16_t lowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool equalIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

std::u16string decimal(int n) {
  std::u16string out;
  for (char c : std::to_string(n)) out.push_back(static_cast<char16_t>(c));
  return out;
}

}  // namespace

bool validateWorkspaceName(const std::u16string& title, int skipIndex, const std::vector<std::u16string>& titles,
                           std::u16string* errorText) {
  auto fail = [&](const char16_t* text) {
    if (errorText != nullptr) *errorText = text;
    return false;
  };
  if (title.empty()) return fail(u"名字不能为空");
  if (title.size() > kMaxWorkspaceTitleChars)
    return fail(u"名字最多 16 个字符");
  if (title.find_first_of(kForbidden) != std::u16string::npos)
    return fail(u"名字不能含 \\ / : * ? \" < > |");
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (static_cast<int>(i) == skipIndex) continue;
    if (equalIgnoringCase(titles[i], title))
      return fail(u"已有同名工作区");
  }
  return true;
}

std::u16string newWorkspaceTitle(const std::vector<std::u16string>& titles) {
  int n = static_cast<int>(titles.size()) + 1;
  for (;; ++n) {
    std::u16string title = u"工作区" + decimal(n);
    if (validateWorkspaceName(title, -1, titles, nullptr)) return title;
  }
}

std::optional<std::u16string> cloneWorkspaceTitle(const std::u16string& source,
                                                  const std::vector<std::u16string>& titles) {
  for (int i = 1; i <= 99; ++i) {
    const std::u16string suffix = i == 1 ? std::u16string(u"-副本") : u"-副本" + decimal(i);
    std::u16string base = source.substr(0, kMaxWorkspaceTitleChars - suffix.size());
    // A cut never leaves half of a surrogate pair behind.
    if (base.size() < source.size() && !base.empty() && base.back() >= 0xD800 && base.back() <= 0xDBFF) base.pop_back();
    std::u16string title = base + suffix;
    if (validateWorkspaceName(title, -1, titles, nullptr)) return title;
  }
  return std::nullopt;
}
