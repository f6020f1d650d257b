// CArchive: a binary archive over a CFile, in the class library's archive
// form. An archive either stores or loads, never both. Stored bytes go
// through a buffer of buf_size bytes to the file; Flush() or Close() pushes
// them out. All integers are little-endian, field by field:
//
//   BYTE, bool        1 byte
//   WORD, short       2 bytes
//   DWORD, LONG, int  4 bytes
//   float, double     4 / 8 bytes, IEEE 754 bits
//   CString           length, then the bytes without NUL; the length is
//                       n < 0xFF:     1 byte n
//                       n < 0xFFFE:   0xFF, then WORD n
//                       otherwise:    0xFF, WORD 0xFFFF, then DWORD n
//   count             WORD n when n < 0xFFFF, else WORD 0xFFFF, DWORD n
//
// Failures throw CArchiveException: a value cut short by the end of the
// stream is endOfFile, a load on a storing archive writeOnly, a store on a
// loading archive readOnly. The file's own failures pass as CFileException.
// Read() of raw bytes returns fewer bytes at the end instead of throwing.
//
// Object references (WriteObject/ReadObject, WriteClass/ReadClass) follow the
// class library's persistent object form. Classes and objects share one
// numbering that starts at 1 in each archive, in order of first appearance:
//
//   class reference   new:   WORD 0xFFFF, WORD schema, WORD name length, name
//                     known: WORD 0x8000 | n   (n >= 0x7FFF: WORD 0x7FFF,
//                                               DWORD 0x80000000 | n)
//   object reference  null:  WORD 0
//                     known: WORD n            (n >= 0x7FFF: WORD 0x7FFF,
//                                               DWORD n)
//                     new:   class reference, then what Serialize writes
//
// A class is found by name among the classes given to SetKnownClasses (and
// the requested class with its bases). Loading refuses an unknown name
// (badClass), another schema (badSchema), a class that is not the requested
// one or derived from it (badClass), a number that names nothing or the
// wrong kind (badIndex), and objects nested deeper than kMaxObjectDepth
// (badIndex), so that hostile input cannot exhaust the stack.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/export.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CString.h"
#include "platform/win_types.h"

class CObject;

// A serializable class as archives name it: its name, schema, a factory for
// an empty object and its base class (null for a root class).
struct PLATFORM_EXPORT CRuntimeClass {
  const char* m_lpszClassName;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  // True when this class is `base` or derives from it.
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class PLATFORM_EXPORT CArchive {
 public:
  // Deepest nesting of new objects that ReadObject accepts.
  static constexpr UINT kMaxObjectDepth = 256;

  enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2 };

  // REQUIRES: file outlives the archive. buf is accepted for the class
  // library's signature and not used; the archive keeps its own buffer.
  CArchive(CFile* file, UINT mode, int buf_size = 4096, void* buf = nullptr);
  // Flushes what is still buffered unless bNoFlushOnDelete was given. A
  // destructor cannot report a failure: callers that must know call Close().
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return loading_; }
  BOOL IsStoring() const { return !loading_; }

  // Up to count bytes; fewer only at the end of the stream.
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  void Flush();
  // Flushes and detaches from the file (the file stays open).
  void Close();
  // Drops buffered bytes and detaches without writing them.
  void Abort();

  CArchive& operator<<(BYTE v);
  CArchive& operator<<(bool v) { return *this << static_cast<BYTE>(v ? 1 : 0); }
  CArchive& operator<<(char v) { return *this << static_cast<BYTE>(v); }
  CArchive& operator<<(WORD v);
  CArchive& operator<<(int16_t v) { return *this << static_cast<WORD>(v); }
  CArchive& operator<<(DWORD v);
  CArchive& operator<<(LONG v) { return *this << static_cast<DWORD>(v); }
  CArchive& operator<<(float v);
  CArchive& operator<<(double v);
  CArchive& operator<<(const CString& s);
  CArchive& operator<<(const char* s) { return *this << CString(s); }

  CArchive& operator>>(BYTE& v);
  CArchive& operator>>(bool& v);
  CArchive& operator>>(char& v);
  CArchive& operator>>(WORD& v);
  CArchive& operator>>(int16_t& v);
  CArchive& operator>>(DWORD& v);
  CArchive& operator>>(LONG& v);
  CArchive& operator>>(float& v);
  CArchive& operator>>(double& v);
  CArchive& operator>>(CString& s);

  void WriteCount(DWORD count);
  DWORD ReadCount();

  // A text line: reads up to a line feed, drops it and a carriage return
  // before it, and returns FALSE at the end of the stream when nothing was
  // read. Lines longer than max_line bytes are an error (badIndex) so a peer
  // cannot grow one without bound.
  BOOL ReadString(CString& line, size_t max_line = 1 << 20);

  // The classes that a load may name.
  void SetKnownClasses(std::vector<const CRuntimeClass*> classes);
  void WriteClass(const CRuntimeClass* cls);
  // The class named next; it must be `requested` or derive from it (null:
  // any). *schema (may be null) receives the stored schema.
  const CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, UINT* schema = nullptr);
  // Writes a reference to `object` of class `cls` (its most derived class),
  // in full the first time. REQUIRES: cls names the object's own class.
  void WriteObject(const CObject* object, const CRuntimeClass* cls);
  // Reads a reference. A new object is made by its class's factory, numbered,
  // then filled by its Serialize; when that throws, the object is destroyed
  // and the exception passes on. *is_new (may be null) tells a new object
  // from a reference to one read before (which the caller does not own).
  CObject* ReadObject(const CRuntimeClass* requested, BOOL* is_new = nullptr);

 private:
  void CheckLoading() const;
  void CheckStoring() const;
  void ReadExact(void* buffer, UINT count);
  size_t Fill();

  CFile* file_;
  bool loading_;
  bool flush_on_delete_;
  size_t buf_size_;
  std::string buffer_;  // storing: bytes not yet written; loading: bytes not yet read
  size_t read_pos_ = 0;

  // Object references.
  struct LoadEntry {
    const CRuntimeClass* cls;
    CObject* object;  // null for a class entry
  };
  DWORD ReadTag(WORD* raw);
  const CRuntimeClass* ReadClassAfterTag(WORD raw, DWORD tag, const CRuntimeClass* requested,
                                         UINT* schema);
  const CRuntimeClass* FindClass(const std::string& name, const CRuntimeClass* requested) const;
  void WriteReference(DWORD number, bool is_class);

  std::vector<const CRuntimeClass*> known_classes_;
  std::unordered_map<const void*, DWORD> store_map_;  // class or object -> number
  std::vector<LoadEntry> load_map_;                   // by number; [0] unused
  DWORD map_count_ = 1;
  UINT object_depth_ = 0;
};
