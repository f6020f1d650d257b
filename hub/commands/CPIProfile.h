// CPIProfile: the command object of the profile slot. It has no command of
// its own and keeps every operation of the base.
#pragma once

#include "hub/commands/CPCPlugIn.h"

class CPIProfile : public CPCPlugIn {};
