#pragma once
// The login list's state file, data/ui/login_accounts.json under the program root: the column widths
// of its account table ("tables"."accounts", widths at 96 DPI) and nothing else — no account data, no
// password. A missing or unreadable file, or one whose "version" is not the integer 1, reads as empty
// and the table starts with its initial widths; the next column resize writes version 1. UI thread.

#include <filesystem>

#include <json/value.h>

#include "ui/docking/docking_pane_base.h"

inline constexpr const char* kLoginListColumnSchema = "columns-v1";

class LoginListState {
 public:
  explicit LoginListState(std::filesystem::path file);

  static std::filesystem::path pathUnder(const std::filesystem::path& root);

  const Json::Value& document() const noexcept { return document_; }
  // The account table's widths document, or null when the file holds none.
  Json::Value accountWidths() const;
  // Merges the table's new widths document into the stored one and writes the whole file at once;
  // a failed write is logged and the in-memory document still holds the widths.
  void saveAccountWidths(const Json::Value& widths);
  // The table's binding: it loads and saves through this object, which must outlive the table.
  ui::docking::ColumnLayoutBinding binding();

 private:
  std::filesystem::path file_;
  Json::Value document_;
};
