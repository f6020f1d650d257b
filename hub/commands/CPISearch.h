// CPISearch: the bar's search command. The bar hands it the simple query or
// the four texts of the advanced one, then runs Search; the command opens
// the search's result page through the base and tells the user when the
// search could not be opened. The three steps are virtual so that a test
// can stand in for the search the bar hands over.
#pragma once

#include "hub/commands/CPCPlugIn.h"

class CPISearch : public CPCPlugIn {
 public:
  // Advanced off; the advanced texts emptied. True.
  virtual bool SetSimpleQuery(const CString& text);
  // Advanced on; the simple text emptied. True.
  virtual bool SetAdvancedQuery(const CString& boolean_expression, const CString& words,
                                const CString& from_date, const CString& to_date);
  // Opens the search (a refinement of the last one with `refine`). False,
  // after saying so, when it could not be opened.
  virtual bool Search(HWND window, bool refine);

  bool advanced() const { return advanced_ != 0; }

 private:
  CString simple_;
  CString boolean_expression_;
  CString words_;
  CString from_date_;
  CString to_date_;
  BYTE advanced_ = 0;
};
