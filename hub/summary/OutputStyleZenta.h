// OutputStyleZenta: the summary page. Begin writes the head, the banner
// with its image map, the advertising row and the opening of the frame
// with the heading; WriteSentences writes the sentences and closes the
// frame; End writes the footer.
//
// Images come from "<AppPath>/Images/". Outside addresses (support,
// feedback, the product's pages, the advertising and technology partners)
// and the images' alternative texts are settings of the bar's key, empty
// by default; a link without an address is written without one. Every
// text from the page or the settings is HTML-escaped, and only an http,
// https or file address (mailto too for a setting) becomes a link, so
// nothing in the page can run script from a local file.
#pragma once

#include "hub/summary/output_writers.h"

class OutputStyleZenta : public OutputStyleAbstract {
 public:
  using OutputStyleAbstract::OutputStyleAbstract;

  void Begin() override;
  void WriteSentences(const char* label, int count, const xlt_extract* records, int total) override;
  void Error(const char* message) override;
  void End() override;

  // Whether `url` may be the target of the page's heading link.
  static bool IsPageLinkTarget(const CString& url);

 private:
  void Put(const char* text);
  void Put(const CString& text) { Put(static_cast<const char*>(text)); }
  // <A HREF="url">inner</A>, or just inner for an address that is empty or
  // not allowed. `inner` is markup.
  void PutLink(const CString& url, const CString& inner, bool setting);
  void LoadPlaces();

  CString image_folder_;
  CString base_;
  CString help_url_;
  CString data_folder_;
};
