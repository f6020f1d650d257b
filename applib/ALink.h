// The nodes of the search tree: ALink (every node) and its leaf kinds
// ALinkSelect (base of selectable nodes), ALinkDocument with ALinkInternal
// and ALinkExternal (links to a document), plus AXLink, the predicates and
// visitors used with the folder traversals.
//
// A node's identifier says its kind: identifier / 1000 (truncated), -1 for
// identifier 0. Kind 0 are folders and plain nodes, kind 1 search services,
// the only selectable nodes. Identifiers need not be unique.
//
// Every node class is a serializable run-time class of schema 1 whose name
// is the class name; stored archives depend on these names and numbers.
#pragma once

#include <cstdint>

#include "applib/export.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

using LINK_IDENT = int32_t;

// The schema of every node class. Written to disk; do not change.
inline constexpr UINT kLinkSchema = 1;

class TIVLIB_EXPORT ALink : public CObject {
 public:
  static const CRuntimeClass classALink;

  ALink();
  ALink(const CString& name, LINK_IDENT ident);
  ~ALink() override;

  virtual const CRuntimeClass* GetRuntimeClass() const { return &classALink; }
  // Fields in order: identifier, index, select, active, name, attribute.
  void Serialize(CArchive& ar) override;

  LINK_IDENT LINKIdent() const { return ident_; }
  uint32_t LINKIndex() const { return index_; }
  int LINKSelect() const { return select_; }
  int LINKActive() const { return active_ ? 1 : 0; }
  const CString& LINKName() const { return name_; }
  int32_t LINKAttribute() const { return attribute_; }
  int LINKType() const { return ident_ == 0 ? -1 : ident_ / 1000; }

  int LINKSelect(int select);
  uint32_t LINKIndex(uint32_t index);
  // Returns the old attribute.
  int32_t LINKAttribute(int32_t attribute);
  // A service (kind 1) that is disabled also loses its select flag.
  int LINKEnable(int enable);

  bool operator==(const ALink& other) const { return this == &other; }
  bool operator<(const ALink&) const { return false; }

 protected:
  // The ALink fields alone, as derived classes store them after their base
  // class reference.
  void SerializeLinkFields(CArchive& ar);

 private:
  uint32_t index_ = 0;
  LINK_IDENT ident_ = 0;
  uint8_t select_ = 0;
  uint8_t active_ = 0;
  CString name_;
  int32_t attribute_ = 0;
};

class TIVLIB_EXPORT ALinkSelect : public ALink {
 public:
  static const CRuntimeClass classALinkSelect;

  ALinkSelect() = default;
  ALinkSelect(const CString& name, LINK_IDENT ident) : ALink(name, ident) {}

  const CRuntimeClass* GetRuntimeClass() const override { return &classALinkSelect; }
  // Class reference "ALink", then the ALink fields.
  void Serialize(CArchive& ar) override;
};

class TIVLIB_EXPORT ALinkDocument : public ALink {
 public:
  static const CRuntimeClass classALinkDocument;

  ALinkDocument() = default;
  ALinkDocument(const CString& name, LINK_IDENT ident, const CString& url)
      : ALink(name, ident), url_(url) {}

  const CRuntimeClass* GetRuntimeClass() const override { return &classALinkDocument; }
  // Class reference "ALink", the ALink fields, then the URL.
  void Serialize(CArchive& ar) override;

  const CString& LINKUrl() const { return url_; }

 private:
  CString url_;
};

class TIVLIB_EXPORT ALinkInternal : public ALinkDocument {
 public:
  static const CRuntimeClass classALinkInternal;

  ALinkInternal() = default;
  ALinkInternal(const CString& name, LINK_IDENT ident, const CString& url)
      : ALinkDocument(name, ident, url) {}

  const CRuntimeClass* GetRuntimeClass() const override { return &classALinkInternal; }
  // Class reference "ALinkDocument", then everything of ALinkDocument.
  void Serialize(CArchive& ar) override;
};

class TIVLIB_EXPORT ALinkExternal : public ALinkDocument {
 public:
  static const CRuntimeClass classALinkExternal;

  ALinkExternal() = default;
  ALinkExternal(const CString& name, LINK_IDENT ident, const CString& url)
      : ALinkDocument(name, ident, url) {}

  const CRuntimeClass* GetRuntimeClass() const override { return &classALinkExternal; }
  void Serialize(CArchive& ar) override;
};

// Predicates and visitors for AFolder::ForEach, FirstThat and LastThat.
class TIVLIB_EXPORT AXLink {
 public:
  // A service (kind 1) with active and select set.
  static int IsLinkSelected(ALink* link, void* context);
  // A service with active set.
  static int IsActiveSelect(ALink* link, void* context);
  // context: a uint32_t counter; the link's index becomes its next value.
  static int SetIndex(ALink* link, void* context);
};
