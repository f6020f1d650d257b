// The words of a user's query as the hit highlighter looks for them.
//
// Both texts become a line of terms separated by one blank: a single word
// as it stands ("invest*"), several words (a phrase, or a compound such as
// "deja-vu") joined by one blank inside double quotes. Words are runs of
// word characters of the current character table and the wildcard "*".
//
//   simple text:  terms with an optional sign ("+", "-", white space may
//                 follow); "-" terms give nothing. A known field name
//                 before ":" is dropped; a field with a negative code
//                 gives nothing.
//   boolean text: white space and "!&|~()" separate terms; an operator
//                 character between two word characters is dropped so
//                 its sides join; every term found counts. Known field
//                 names are dropped whatever their code.
#pragma once

#include <string>
#include <vector>

#include "common/field_lookup.h"
#include "dispatcher/export.h"

DISPATCHER_EXPORT std::string SimpleQueryTerms(const std::string& text, const AFieldLookup& fields);
DISPATCHER_EXPORT std::string BooleanQueryTerms(const std::string& text,
                                                const AFieldLookup& fields);

// The distinct terms of both texts, in the order the highlighter tries
// them (byte order); the quotes of a phrase are not part of its term.
DISPATCHER_EXPORT std::vector<std::string> HighlightTerms(const std::string& simple,
                                                          const std::string& boolean,
                                                          const AFieldLookup& fields);
