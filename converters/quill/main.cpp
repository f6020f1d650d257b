// TIV_QUILL: the text converter process, started by the indexer without
// arguments and driven over the converter channel.
#include "converters/quill/CQuillApp.h"
#include "platform/files/paths.h"

int main(int, char** argv) {
  lumora::AdoptInstallRoot(argv);
  CQuillApp app;
  return app.Run();
}
