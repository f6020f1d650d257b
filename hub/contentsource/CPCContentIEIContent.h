// CPCContentIEIContent: a page of the Internet Explorer kind, found in the
// URL cache. File URLs need no cache: their path and file-name kind serve.
#pragma once

#include "hub/contentsource/CPCContentIContent.h"

class CPCContentIEIContent : public CPCContentIContent {
 public:
  using CPCContentIContent::CPCContentIContent;

  // IStream: a new CPCWininetIStream over the cache entry of the URL as it
  // stands (fragment kept); E_FAIL without one. Anything else goes to the
  // container.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  // A stored kind; a file URL's file-name kind (stored); a result link's
  // target kind (not stored); else the cache entry's kind (stored), E_FAIL
  // without an entry.
  HRESULT GetContentType(LONG* kind) override;
  // Empty URL: empty path. A file URL's path; a result link's target file;
  // else the cached file; E_FAIL when none.
  HRESULT GetContentsFile(BSTR* path) override;
};
