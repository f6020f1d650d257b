// Opening office containers from memory (libgsf) and streaming their XML
// parts (libxml2's reader), and the dispatch to the format readers.
#include "converters/quill/office_package.h"

#include <gsf/gsf.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <mutex>

#include "platform/cp1252.h"

namespace quill {

namespace {

struct GObjectUnref {
  void operator()(void* p) const {
    if (p != nullptr) g_object_unref(p);
  }
};
using InputPtr = std::unique_ptr<GsfInput, GObjectUnref>;
using InfilePtr = std::unique_ptr<GsfInfile, GObjectUnref>;

void Quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}
void QuietPrint(const gchar*) {}

void InitLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    xmlInitParser();
    // A corrupt container trips libgsf's checks, which then fail the call;
    // their messages would fill the converter's output.
    // The zip reader logs without a domain.
    for (const char* domain :
         {static_cast<const char*>(nullptr), "libgsf", "libgsf:msole", "libgsf:zip"}) {
      g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK), Quiet, nullptr);
    }
    // Nor its zip reader's prints of the headers it expected.
    g_set_print_handler(QuietPrint);
    g_set_printerr_handler(QuietPrint);
  });
}

// A stream of a compound file, whole. A stream is never larger than the
// file that holds it; one that claims more is read up to that.
bool ReadStream(GsfInfile* storage, const char* name, size_t cap, std::string* out) {
  InputPtr stream(gsf_infile_child_by_name(storage, name));
  if (!stream) return false;
  const gsf_off_t size = gsf_input_size(stream.get());
  out->assign(static_cast<size_t>(std::clamp<gsf_off_t>(size, 0, static_cast<gsf_off_t>(cap))),
              '\0');
  size_t done = 0;
  while (done < out->size()) {
    const size_t n = std::min<size_t>(out->size() - done, 1u << 16);
    if (gsf_input_read(stream.get(), n, reinterpret_cast<guint8*>(out->data() + done)) == nullptr) {
      break;
    }
    done += n;
  }
  out->resize(done);
  return true;
}

bool HasStream(GsfInfile* storage, const char* name) {
  return InputPtr(gsf_infile_child_by_name(storage, name)) != nullptr;
}

Extraction ExtractCompound(GsfInput* input, size_t size, const OfficeLimits& limits) {
  InfilePtr storage(gsf_infile_msole_new(input, nullptr));
  if (!storage) return {};
  std::string stream;
  if (ReadStream(storage.get(), "WordDocument", size, &stream)) {
    std::string table0, table1;
    ReadStream(storage.get(), "0Table", size, &table0);
    ReadStream(storage.get(), "1Table", size, &table1);
    return {DocumentFormat::kWord, WordText(stream, table0, table1, limits)};
  }
  if (ReadStream(storage.get(), "Workbook", size, &stream)) {
    return {DocumentFormat::kExcel, BiffText(stream, limits)};
  }
  if (ReadStream(storage.get(), "PowerPoint Document", size, &stream)) {
    // An encrypted presentation keeps its summary apart, encrypted too.
    if (HasStream(storage.get(), "EncryptedSummary")) return {DocumentFormat::kPowerPoint, ""};
    std::string current_user;
    ReadStream(storage.get(), "Current User", size, &current_user);
    return {DocumentFormat::kPowerPoint, PptText(stream, current_user, limits)};
  }
  // An encrypted zipped document ("EncryptedPackage"), an older workbook
  // ("Book") and any other compound file: no text.
  return {};
}

Extraction ExtractZip(GsfInput* input, const OfficeLimits& limits) {
  InfilePtr zip(gsf_infile_zip_new(input, nullptr));
  if (!zip) return {};
  ZipPackage package(zip.get(), limits);
  Extraction odf = OdfText(package);
  if (odf.format != DocumentFormat::kUnknown) return odf;
  return OoxmlText(package);
}

int FeedCallback(void* context, char* buffer, int length) {
  return static_cast<XmlReader*>(context)->Feed(buffer, length);
}

}  // namespace

bool IsOfficeSignature(std::string_view bytes) {
  return bytes.starts_with(kCompoundFileMagic) || bytes.starts_with(kZipMagic);
}

void EndLine(std::string* text) {
  if (!text->empty() && !text->ends_with(kLineEnd)) text->append(kLineEnd);
}

void AppendUtf8(std::string* out, std::string_view utf8) {
  out->append(lumora::Utf8ToCp1252(utf8));
}

Extraction ExtractOffice(std::string_view bytes, const OfficeLimits& limits) {
  InitLibraries();
  // The input reads the caller's bytes in place.
  InputPtr input(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                      static_cast<gsf_off_t>(bytes.size()), FALSE));
  if (!input) return {};
  if (bytes.starts_with(kCompoundFileMagic)) {
    return ExtractCompound(input.get(), bytes.size(), limits);
  }
  if (bytes.starts_with(kZipMagic)) return ExtractZip(input.get(), limits);
  return {};
}

ZipPackage::ZipPackage(void* zip, const OfficeLimits& limits)
    : zip_(g_object_ref(zip)), limits_(limits), inflate_left_(limits.inflated_bytes) {}

ZipPackage::~ZipPackage() { g_object_unref(zip_); }

void* ZipPackage::Open(std::string_view path) {
  InfilePtr dir(GSF_INFILE(g_object_ref(zip_)));
  for (;;) {
    const size_t slash = path.find('/');
    const std::string name(path.substr(0, slash));
    InputPtr child(gsf_infile_child_by_name(dir.get(), name.c_str()));
    if (!child) return nullptr;
    if (slash == std::string_view::npos) return child.release();
    if (!GSF_IS_INFILE(child.get())) return nullptr;
    dir.reset(GSF_INFILE(child.release()));
    path.remove_prefix(slash + 1);
  }
}

bool ZipPackage::Read(std::string_view path, size_t cap, std::string* out) {
  InputPtr input(static_cast<GsfInput*>(Open(path)));
  if (!input) return false;
  out->clear();
  char buffer[4096];
  for (;;) {
    const gsf_off_t remaining = gsf_input_remaining(input.get());
    const size_t n = static_cast<size_t>(
        std::min<uint64_t>({static_cast<uint64_t>(std::max<gsf_off_t>(remaining, 0)), sizeof buffer,
                            cap - out->size(), inflate_left_}));
    if (n == 0 || gsf_input_read(input.get(), n, reinterpret_cast<guint8*>(buffer)) == nullptr) {
      break;
    }
    inflate_left_ -= n;
    out->append(buffer, n);
  }
  return true;
}

std::unique_ptr<XmlReader> ZipPackage::OpenXml(std::string_view path) {
  void* input = Open(path);
  if (input == nullptr) return nullptr;
  return std::make_unique<XmlReader>(input, &inflate_left_, limits_.nesting_depth);
}

XmlReader::XmlReader(void* input, uint64_t* inflate_left, int max_depth)
    : input_(input), inflate_left_(inflate_left), max_depth_(max_depth) {
  // No entity substitution, no DTD loading, no network: an entity that
  // names a file or an address pulls nothing in.
  reader_ = xmlReaderForIO(FeedCallback, nullptr, this, nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

XmlReader::~XmlReader() {
  if (reader_ != nullptr) xmlFreeTextReader(static_cast<xmlTextReaderPtr>(reader_));
  g_object_unref(input_);
}

int XmlReader::Feed(char* buffer, int length) {
  auto* input = static_cast<GsfInput*>(input_);
  const gsf_off_t remaining = gsf_input_remaining(input);
  const size_t n = static_cast<size_t>(
      std::min<uint64_t>({static_cast<uint64_t>(std::max<gsf_off_t>(remaining, 0)),
                          static_cast<uint64_t>(std::max(length, 0)), *inflate_left_}));
  if (n == 0) return 0;
  if (gsf_input_read(input, n, reinterpret_cast<guint8*>(buffer)) == nullptr) return -1;
  *inflate_left_ -= n;
  return static_cast<int>(n);
}

bool XmlReader::Next() {
  auto* reader = static_cast<xmlTextReaderPtr>(reader_);
  if (reader == nullptr || xmlTextReaderRead(reader) != 1) return false;
  if (xmlTextReaderDepth(reader) > max_depth_) return false;
  switch (xmlTextReaderNodeType(reader)) {
    case XML_READER_TYPE_ELEMENT:
      kind_ = kStart;
      break;
    case XML_READER_TYPE_END_ELEMENT:
      kind_ = kEnd;
      break;
    case XML_READER_TYPE_TEXT:
    case XML_READER_TYPE_CDATA:
    case XML_READER_TYPE_WHITESPACE:
    case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
      kind_ = kText;
      break;
    default:
      kind_ = kOther;
      break;
  }
  return true;
}

namespace {
std::string_view View(const xmlChar* s) {
  return s == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(s));
}
}  // namespace

std::string_view XmlReader::name() const {
  return View(xmlTextReaderConstLocalName(static_cast<xmlTextReaderPtr>(reader_)));
}

bool XmlReader::empty() const {
  return xmlTextReaderIsEmptyElement(static_cast<xmlTextReaderPtr>(reader_)) == 1;
}

std::string_view XmlReader::text() const {
  return View(xmlTextReaderConstValue(static_cast<xmlTextReaderPtr>(reader_)));
}

std::string XmlReader::Attribute(std::string_view local_name, std::string_view in_namespace) const {
  auto* reader = static_cast<xmlTextReaderPtr>(reader_);
  std::string value;
  if (xmlTextReaderMoveToFirstAttribute(reader) != 1) return value;
  do {
    if (View(xmlTextReaderConstLocalName(reader)) == local_name &&
        (in_namespace.empty() || View(xmlTextReaderConstNamespaceUri(reader)).find(in_namespace) !=
                                     std::string_view::npos)) {
      value = View(xmlTextReaderConstValue(reader));
      break;
    }
  } while (xmlTextReaderMoveToNextAttribute(reader) == 1);
  xmlTextReaderMoveToElement(reader);
  return value;
}

}  // namespace quill
