// Export macro of the bar agent plug-in, TIV_ZBA.so: only its entry point
// initAgent is visible.
#pragma once

#define TIV_ZBA_EXPORT __attribute__((visibility("default")))
