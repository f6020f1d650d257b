// TIV_QUILL: the text converter process, started by the indexer without
// arguments and driven over the converter channel.
#include "converters/quill/CQuillApp.h"
#include "platform/files/paths.h"
#include "platform/kernel/time_zone.h"

int main(int, char** argv) {
  lumora::AdoptInstallRoot(argv);
  // Each OPEN converts a date: the zone is read once, before any thread
  // (and after the start again that adopting the root may make).
  lumora::PinLocalZone();
  CQuillApp app;
  return app.Run();
}
