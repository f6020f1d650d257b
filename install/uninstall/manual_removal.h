// The uninstaller's own removal, when the setup's command cannot start:
// the program files that the installed "kdt.txt" lists (then their folders
// and the program folder when empty), the product's settings keys, the
// few keys elsewhere that name the product and the message-store profiles
// that setup wrote; then the settings store itself when no value is left
// in it.
//
// K is the product root itself: AppPath is read there, and the root goes
// with every key below it in one transaction.
#pragma once

void RemoveProductManually();
