// The files the product writes in its data folder (BasePath): their names
// are defined here once, for the writers and for uninstall, which removes
// from the folders "logs", "other", "cd" and "sys" of the data folder every
// file that kDataFilePatterns matches (shell wildcards, case ignored).
#pragma once

namespace data_files {

// The crawl's record of the object in hand and of those it passes over, in
// "sys" (indexer/crawl_guard.h).
inline constexpr char kCrawlInHand[] = "CrawlInHand";
inline constexpr char kCrawlPassOver[] = "CrawlPassOver";

inline constexpr const char* kDataFilePatterns[] = {
    "*.log", "*.htm", "*.gif", "*.so", "*.txt", kCrawlInHand, kCrawlPassOver,
};

}  // namespace data_files
