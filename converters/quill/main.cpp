// TIV_QUILL: the text converter process, started by the indexer without
// arguments and driven over the converter channel.
#include "converters/quill/CQuillApp.h"

int main() {
  CQuillApp app;
  return app.Run();
}
