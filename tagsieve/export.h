// Export macro of the HTML parser, libTagsieve.so. Everything else in the
// library is hidden.
#pragma once

#define TAGSIEVE_EXPORT __attribute__((visibility("default")))
