// TIV_QUILL: the text converter process, started by the indexer without
// arguments and driven over the converter channel.
#include "converters/quill/CQuillApp.h"
#include "platform/files/paths.h"
#include "platform/kernel/time_zone.h"

int main(int, char** argv) {
  // Each OPEN converts a date: the zone is read once, before any thread.
  lumora::PinLocalZone();
  lumora::AdoptInstallRoot(argv);
  CQuillApp app;
  return app.Run();
}
