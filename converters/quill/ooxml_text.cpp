// The zipped XML forms of Word, Excel and PowerPoint documents. The package
// names its main part in _rels/.rels (the relationship whose type ends in
// "/officeDocument"); the main part's root element tells the kind:
//   document      the Word text: w:t of each w:p (w:tab a tab, w:br and w:cr
//                 line ends), then the footnotes part's; field instructions
//                 (w:instrText), deleted runs (w:delText) and the fallback
//                 copies of alternate content are not read
//   workbook      the sheets' names, then each sheet's cells in order:
//                 shared strings (si, without phonetic runs), inline strings
//                 (is) and other values (v) as stored
//   presentation  each slide's a:t of its a:p, in the slide list's order
// A part is found through its source's relationships part
// (dir/_rels/name.rels), its target relative to the source's folder.
#include <cstdlib>
#include <map>
#include <vector>

#include "converters/quill/office_package.h"

namespace quill {

namespace {

// What the namespace of a relationship id attribute (r:id) holds, in the
// transitional and the strict forms.
constexpr std::string_view kRelationshipsNamespace = "relationships";
// Shared strings past this many are not read.
constexpr size_t kMaxSharedStrings = 1u << 20;

struct Relationship {
  std::string type;
  std::string target;  // a part path, resolved
};

std::string Folder(std::string_view part) {
  const size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// `target` from the folder `base`, with "." and ".." segments resolved.
std::string Resolve(const std::string& base, std::string_view target) {
  std::string joined =
      target.starts_with('/') ? std::string(target.substr(1)) : base + std::string(target);
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    const std::string segment = joined.substr(start, slash - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = slash + 1;
  }
  std::string path;
  for (const std::string& s : segments) path += (path.empty() ? "" : "/") + s;
  return path;
}

// The relationships of `part` ("" for the package), by id.
std::map<std::string, Relationship> Relationships(ZipPackage& package, std::string_view part) {
  const std::string folder = Folder(part);
  const std::string name(part.substr(folder.size()));
  std::map<std::string, Relationship> out;
  std::unique_ptr<XmlReader> xml = package.OpenXml(folder + "_rels/" + name + ".rels");
  if (!xml) return out;
  while (xml->Next()) {
    if (xml->kind() != XmlReader::kStart || xml->name() != "Relationship") continue;
    if (xml->Attribute("TargetMode") == "External") continue;
    out[xml->Attribute("Id")] = {xml->Attribute("Type"), Resolve(folder, xml->Attribute("Target"))};
  }
  return out;
}

const Relationship* OfType(const std::map<std::string, Relationship>& rels,
                           std::string_view type_end) {
  for (const auto& [id, rel] : rels) {
    if (rel.type.ends_with(type_end)) return &rel;
  }
  return nullptr;
}

// The text of the paragraphs of a Word or drawing part: `run_text` elements
// inside `paragraph` elements.
void ParagraphText(XmlReader& xml, std::string_view paragraph, std::string* text) {
  int skipping = 0;
  bool in_text = false;
  while (xml.Next()) {
    const std::string_view name = xml.name();
    switch (xml.kind()) {
      case XmlReader::kStart:
        if (skipping > 0 || name == "Fallback") {
          if (!xml.empty()) ++skipping;
        } else if (name == "t") {
          in_text = !xml.empty();
        } else if (name == "tab") {
          text->push_back('\t');
        } else if (name == "br" || name == "cr") {
          text->append(kLineEnd);
        } else if (name == "noBreakHyphen") {
          text->push_back('-');
        }
        break;
      case XmlReader::kEnd:
        if (skipping > 0) {
          --skipping;
        } else if (name == "t") {
          in_text = false;
        } else if (name == paragraph) {
          EndLine(text);
        }
        break;
      case XmlReader::kText:
        if (in_text && skipping == 0) AppendUtf8(text, xml.text());
        break;
      case XmlReader::kOther:
        break;
    }
  }
}

void WordDocumentText(ZipPackage& package, const std::string& main, XmlReader& xml,
                      std::string* text) {
  ParagraphText(xml, "p", text);
  const auto rels = Relationships(package, main);
  if (const Relationship* notes = OfType(rels, "/footnotes")) {
    if (std::unique_ptr<XmlReader> part = package.OpenXml(notes->target)) {
      ParagraphText(*part, "p", text);
    }
  }
}

// The strings of a shared strings part: each si's t elements, without the
// phonetic runs (rPh).
std::vector<std::string> SharedStrings(ZipPackage& package, const std::string& path) {
  std::vector<std::string> strings;
  std::unique_ptr<XmlReader> xml = package.OpenXml(path);
  if (!xml) return strings;
  int phonetic = 0;
  bool in_text = false;
  while (xml->Next()) {
    const std::string_view name = xml->name();
    if (xml->kind() == XmlReader::kStart) {
      if (name == "si") {
        if (strings.size() == kMaxSharedStrings) break;
        strings.emplace_back();
      } else if (name == "rPh" && !xml->empty()) {
        ++phonetic;
      } else if (name == "t") {
        in_text = !xml->empty();
      }
    } else if (xml->kind() == XmlReader::kEnd) {
      if (name == "rPh" && phonetic > 0) --phonetic;
      if (name == "t") in_text = false;
    } else if (xml->kind() == XmlReader::kText && in_text && phonetic == 0 && !strings.empty()) {
      AppendUtf8(&strings.back(), xml->text());
    }
  }
  return strings;
}

void SheetText(XmlReader& xml, const std::vector<std::string>& shared, size_t max_text,
               std::string* text) {
  std::string type;
  bool in_value = false;
  bool in_inline = false;
  std::string value;
  while (xml.Next() && text->size() < max_text) {
    const std::string_view name = xml.name();
    if (xml.kind() == XmlReader::kStart) {
      if (name == "c") {
        type = xml.Attribute("t");
      } else if (name == "v") {
        in_value = !xml.empty();
        value.clear();
      } else if (name == "is") {
        in_inline = !xml.empty();
      }
    } else if (xml.kind() == XmlReader::kEnd) {
      if (name == "v" && in_value) {
        in_value = false;
        if (type == "s") {
          char* end = nullptr;
          const unsigned long index = std::strtoul(value.c_str(), &end, 10);
          if (end != value.c_str() && *end == '\0' && index < shared.size()) {
            text->append(shared[index]);
          }
        } else {
          AppendUtf8(text, value);
        }
        EndLine(text);
      } else if (name == "is") {
        in_inline = false;
        EndLine(text);
      }
    } else if (xml.kind() == XmlReader::kText) {
      if (in_value) {
        if (value.size() < 4096) value.append(xml.text());
      } else if (in_inline) {
        AppendUtf8(text, xml.text());
      }
    }
  }
}

void WorkbookText(ZipPackage& package, const std::string& main, XmlReader& xml, std::string* text) {
  std::vector<std::string> sheet_ids;
  while (xml.Next()) {
    if (xml.kind() != XmlReader::kStart || xml.name() != "sheet") continue;
    AppendUtf8(text, xml.Attribute("name"));
    EndLine(text);
    sheet_ids.push_back(xml.Attribute("id", kRelationshipsNamespace));
  }
  const auto rels = Relationships(package, main);
  std::vector<std::string> shared;
  if (const Relationship* strings = OfType(rels, "/sharedStrings")) {
    shared = SharedStrings(package, strings->target);
  }
  for (const std::string& id : sheet_ids) {
    const auto rel = rels.find(id);
    if (rel == rels.end()) continue;
    if (std::unique_ptr<XmlReader> sheet = package.OpenXml(rel->second.target)) {
      SheetText(*sheet, shared, package.limits().text_bytes, text);
    }
  }
}

void PresentationText(ZipPackage& package, const std::string& main, XmlReader& xml,
                      std::string* text) {
  std::vector<std::string> slide_ids;
  while (xml.Next()) {
    if (xml.kind() == XmlReader::kStart && xml.name() == "sldId") {
      slide_ids.push_back(xml.Attribute("id", kRelationshipsNamespace));
    }
  }
  const auto rels = Relationships(package, main);
  for (const std::string& id : slide_ids) {
    const auto rel = rels.find(id);
    if (rel == rels.end()) continue;
    if (std::unique_ptr<XmlReader> slide = package.OpenXml(rel->second.target)) {
      ParagraphText(*slide, "p", text);
    }
  }
}

}  // namespace

Extraction OoxmlText(ZipPackage& package) {
  const auto package_rels = Relationships(package, "");
  const Relationship* main = OfType(package_rels, "/officeDocument");
  if (main == nullptr) return {};
  std::unique_ptr<XmlReader> xml = package.OpenXml(main->target);
  if (!xml) return {};
  // The root element tells the kind.
  while (xml->Next() && xml->kind() != XmlReader::kStart) {
  }
  if (xml->kind() != XmlReader::kStart) return {};
  Extraction out;
  if (xml->name() == "document") {
    out.format = DocumentFormat::kWordXml;
    WordDocumentText(package, main->target, *xml, &out.text);
  } else if (xml->name() == "workbook") {
    out.format = DocumentFormat::kExcelXml;
    WorkbookText(package, main->target, *xml, &out.text);
  } else if (xml->name() == "presentation") {
    out.format = DocumentFormat::kPowerPointXml;
    PresentationText(package, main->target, *xml, &out.text);
  }
  return out;
}

}  // namespace quill
