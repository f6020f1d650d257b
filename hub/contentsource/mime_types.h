// The MIME-type table: 31 rows indexed by content kind. Rows 20 and 21 hold
// the same text, so a lookup always finds 20. Row 0 is the empty text.
#pragma once

#include "platform/win_types.h"

inline constexpr LONG kContentKinds = 31;

// The row's text; "" for a kind outside 0..30.
const char* MimeTypeOfKind(LONG kind);
// The first row equal to the media type of `mime`: the text before any ";"
// (its parameters, a character set among them, never change the kind),
// blanks around it dropped, compared without regard to case as media types
// are; 0 when none is (the empty text is row 0 as well).
LONG ContentKindOfMimeType(const char* mime);
