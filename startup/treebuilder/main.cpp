// ScopeTree: a windowless program that builds the default search tree and
// saves it where the dispatcher and the bar load it.
#include "startup/treebuilder/default_tree.h"

int main() { return scopetree::Run(); }
