// The indexer's title: its main window's, which other programs find the
// running indexer by (FindWindow), the name of its one-instance mutex, and
// the caption and product name of its messages. Other programs depend on
// it: it should not be changed.
#pragma once

namespace tiv_cmn {

inline constexpr char kIndexerTitle[] = "Lumora Trovix Indexer";

}  // namespace tiv_cmn
