// Export macro of the mail-file agent plug-in, TIV_MHMAIL.so: only its C
// entry point initAgent is visible.
#pragma once

#define TIV_MHMAIL_EXPORT __attribute__((visibility("default")))
