// Test support for the office readers: the committed fixtures, and zips and
// compound files made in memory.
#pragma once

#include <gsf/gsf.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quill::testing {

inline std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(QUILL_FIXTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The words of a text: blank-separated, without the punctuation around them.
inline std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    const auto punct = [](char c) {
      return std::string_view(".,;:!?()").find(c) != std::string_view::npos;
    };
    while (!w.empty() && punct(w.back())) w.pop_back();
    while (!w.empty() && punct(w.front())) w.erase(0, 1);
    if (!w.empty()) words.push_back(w);
  }
  return words;
}

inline std::vector<std::string> Sorted(std::vector<std::string> words) {
  std::sort(words.begin(), words.end());
  return words;
}

using Members = std::vector<std::pair<std::string, std::string>>;

inline std::string OutputBytes(GsfOutput* memory) {
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
  const auto size = static_cast<size_t>(gsf_output_size(memory));
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

// A zip of the members (paths with '/'), deflated.
inline std::string MakeZip(const Members& members) {
  gsf_init();
  GsfOutput* memory = gsf_output_memory_new();
  GsfOutfile* zip = gsf_outfile_zip_new(memory, nullptr);
  std::vector<std::pair<std::string, GsfOutfile*>> dirs;
  for (const auto& [path, content] : members) {
    GsfOutfile* parent = zip;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
      const std::string dir = path.substr(0, slash);
      auto it =
          std::find_if(dirs.begin(), dirs.end(), [&](const auto& d) { return d.first == dir; });
      if (it == dirs.end()) {
        GsfOutput* child =
            gsf_outfile_new_child(parent, path.substr(start, slash - start).c_str(), TRUE);
        dirs.emplace_back(dir, GSF_OUTFILE(child));
        parent = GSF_OUTFILE(child);
      } else {
        parent = it->second;
      }
    }
    GsfOutput* child = gsf_outfile_new_child_full(parent, path.substr(start).c_str(), FALSE,
                                                  "compression-level", GSF_ZIP_DEFLATED, nullptr);
    gsf_output_write(child, content.size(), reinterpret_cast<const guint8*>(content.data()));
    gsf_output_close(child);
    g_object_unref(child);
  }
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
    gsf_output_close(GSF_OUTPUT(it->second));
    g_object_unref(it->second);
  }
  gsf_output_close(GSF_OUTPUT(zip));
  g_object_unref(zip);
  std::string bytes = OutputBytes(memory);
  g_object_unref(memory);
  return bytes;
}

// A compound file of the named streams.
inline std::string MakeCompound(const Members& streams) {
  gsf_init();
  GsfOutput* memory = gsf_output_memory_new();
  GsfOutfile* storage = gsf_outfile_msole_new(memory);
  for (const auto& [name, content] : streams) {
    GsfOutput* child = gsf_outfile_new_child(storage, name.c_str(), FALSE);
    gsf_output_write(child, content.size(), reinterpret_cast<const guint8*>(content.data()));
    gsf_output_close(child);
    g_object_unref(child);
  }
  gsf_output_close(GSF_OUTPUT(storage));
  g_object_unref(storage);
  std::string bytes = OutputBytes(memory);
  g_object_unref(memory);
  return bytes;
}

// A Word main part of the paragraphs' XML, and its package.
inline std::string DocxOf(const std::string& body, const std::string& doctype = "") {
  const std::string rels =
      "<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "officeDocument\" Target=\"word/document.xml\"/></Relationships>";
  const std::string document =
      "<?xml version=\"1.0\"?>" + doctype +
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>" +
      body + "</w:body></w:document>";
  return MakeZip({{"_rels/.rels", rels}, {"word/document.xml", document}});
}

}  // namespace quill::testing
