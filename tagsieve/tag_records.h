// The records that the tag scanner fills: tag_a for an anchor, tag_img for
// an image. Every text points into the page.
#pragma once

#include "tagsieve/text.h"

// An anchor, with its text from after the a tag's ">" to before the "<" of
// its end tag (inner tags included as raw characters).
struct tag_a {
  text tag;  // from its "<" to the end of its attributes
  text name;
  text href;
  text rel;
  text rev;
  text title;
  text anchor_text;

  void Clear() { *this = tag_a(); }
};

// An image; numbers are -1 and flags 0 when their attribute is absent.
struct tag_img {
  text tag;  // from its "<" to the end of its attributes
  text src;
  text lowsrc;
  text usemap;
  alt_text alt;
  align align_value = ALIGN_UNKNOWN;
  int height = -1;
  int width = -1;
  int border = -1;
  int hspace = -1;
  int vspace = -1;
  int ismap = 0;

  void Clear() { *this = tag_img(); }
};
