// Export macro of the file agent plug-in, TIV_FILE.so: only its C entry
// point initAgent is visible.
#pragma once

#define TIV_FILE_EXPORT __attribute__((visibility("default")))
