// ScopeTree: a windowless program that builds the default search tree and
// saves it where the dispatcher and the bar load it.
#include "platform/files/paths.h"
#include "startup/treebuilder/default_tree.h"

int main(int, char** argv) {
  lumora::AdoptInstallRoot(argv);
  return scopetree::Run();
}
