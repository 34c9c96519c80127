#include "app/program_title.h"

#include <cstdio>

#include "app/web_service_client.h"

std::string programVersionText(double version) {
  char text[32];
  std::snprintf(text, sizeof text, "v%.2f", version);
  return text;
}

std::u16string programTitle() {
  std::u16string title = u"Kestrune ";
  for (const char c : programVersionText(DOVRICK_SYSTEM_VERSION)) title += static_cast<char16_t>(c);
  return title;
}
