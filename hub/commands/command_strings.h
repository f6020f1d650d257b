// The bar commands' message texts, by string-table id, and the joining of
// two of them ("%s  %s", two blanks between).
#pragma once

#include "platform/mfc/CString.h"

enum CommandStringId : unsigned {
  IDS_OUT_OF_MEMORY = 499,
  IDS_NOT_SUMMARIZED = 501,
  IDS_NO_SENTENCES = 502,
  IDS_SUMMARY_TITLE = 503,
  IDS_NO_SIMILAR = 510,
  IDS_TEXT_NOT_ACCESSED = 511,
  IDS_NO_SITE_PAGES = 520,
  IDS_NO_REFERRING = 530,
  IDS_SEARCH_FAILED = 540,
  IDS_SEARCH_TOO_LONG = 541,
  IDS_REFINE_FAILED = 543,
  IDS_NO_TEMP_FOLDER = 561,
};

// The text of `id`; empty for an unknown id.
const char* CommandString(unsigned id);
CString JoinCommandStrings(unsigned first, unsigned second);
