// The tray's "Update Trovix...": what waits to be installed, and the way to
// install it now.
//
// An update kit waits in the kit folder ("cd" of BasePath) while its list
// is there and its release is not marked installed in the system folder
// ("sys"): lumora::KitWaiting, the rule by which the start-up program
// installs a kit when the product is not running. Nothing
// is fetched: a kit arrives when scripts/run.sh makes one of a new build.
//
// The offer is a message box: with a kit waiting, whether to close the
// product and install it now, which starts "<program folder>/TIV_STARTUP
// -install" (the start-up program stops the product, installs the kit and
// starts the product again); otherwise why there is nothing to install.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace brindo {

struct WaitingUpdate {
  enum State {
    kNone,     // no kit waits (or its release is marked installed)
    kWaiting,  // a kit whose list reads as one
    kDamaged,  // a kit whose list cannot be read
  };
  State state = kNone;
  std::string kit_folder;
  std::string version;  // kWaiting only
};

// What waits in the kit folder of the data folder `base_folder`.
WaitingUpdate FindWaitingUpdate(const std::string& base_folder);

// Shows the offer over `owner`; the folders come from BasePath and AppPath
// (the root's defaults when unset).
void OfferUpdate(HWND owner);

}  // namespace brindo
