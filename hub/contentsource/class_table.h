// The built-in class table: the registry of the classes named in
// class_ids.h. Its source defines GetClassObject over a table of every
// factory, so it sits above the implementations; they reach one another
// through class_ids.h alone.
#pragma once

#include "hub/contentsource/class_ids.h"

// S_OK, nothing else.
HRESULT InitFramework(void* reserved);
void UninitFramework();
