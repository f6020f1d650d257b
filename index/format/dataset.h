// The dataset description file: the text file "dataset" in every index
// folder that lists each component file with the tier and bucket it plays,
// and the index's parameters. Rewriting it switches the whole index to its
// next generation in one atomic step.
//
// Format, one line each:
//   comment:  optional white space, then '#' ... (kept verbatim, line end
//             included, written back in place)
//   entry:    name ':' kind ':' value ':' tier ':' bucket ':' flags
//             kind   "index" | "data" | "locmap" | "param" (any other kind,
//                    the empty line too, is dropped on reading)
//             value  parameter text (kind "param" only)
//             tier, bucket  decimal (atoi); bucket -1 = free or inactive
//             flags  comma-separated words; "locmap" sets the map flag
//   A field also ends at CR, LF or the end of the line; missing trailing
//   fields are empty (numbers 0).
// A new file starts with the header comment
//   "#name:index|data|locmap|param:value:tier(int):bucket(int):locmap"
// then per tier t and slot s "ind_<'A'+t><'a'+s>:index::t:(t==0 ? s-1 : -1):",
// per data file d "dat_<'A'+d>:data::0:-1:", and "locmap:locmap::0:-1:".
//
// Entries are written "%s:%s:%s:%d:%d:" plus "locmap" when flagged, then LF.
// Component names are plain names inside the index folder: an entry with
// "/" or ".." (or an empty name) is refused when an index is opened and never
// removed.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lumora::idx {

enum DatasetKind { kComment = 0, kIndex = 1, kData = 2, kLocmap = 3, kParam = 4 };

struct DatasetLine {
  int number = 0;  // from 1
  DatasetKind kind = kComment;
  std::string name;  // the whole text for a comment
  std::string value;
  int tier = 0;
  int bucket = 0;
  bool locmap = false;
};

struct Dataset {
  std::string path;
  std::vector<DatasetLine> lines;
};

// Reads the file; with *create set and no file (nor a ".old" copy), writes a
// new index's file first. On return *create tells whether this call created
// it. Null when the file cannot be read or made.
std::unique_ptr<Dataset> ReadDatasetFile(const std::string& path, int* create, int buckets,
                                         int tiers);
// The safe, durable rewrite: ".tmp", fsync, copy to ".old", rename, fsync of
// the folder. 0 or -1; on -1 the previous file is untouched.
int WriteDatasetFile(const Dataset& ds);
// The text of the file as WriteDatasetFile writes it.
std::string FormatDataset(const Dataset& ds);
// Parses text into lines (numbered from 1).
void ParseDataset(const std::string& text, Dataset* ds);

const std::string* GetParameter(const Dataset& ds, const std::string& name);
void SetParameter(Dataset* ds, const std::string& name, const std::string& value);
void SetTier(Dataset* ds, const std::string& name, int tier);
void SetBucket(Dataset* ds, const std::string& name, int bucket);
void SetFlag(Dataset* ds, const std::string& name, bool flag);

// A component name that stays inside the index folder.
bool IsPlainComponentName(const std::string& name);
// Component path: the name when the folder is empty, else folder "/" name.
std::string ComponentPath(const std::string& dir, const std::string& name);

// Removes every component file (name, .1, .2, .3) of the lines that name
// files, then the dataset file and its ".old" copy. -1 when the dataset file
// could not be removed.
int RemoveIndexFiles(const Dataset& ds, const std::string& dir);

}  // namespace lumora::idx
