// The uninstaller's own removal, when the setup's command cannot start:
// the program files that the installed "kdt.txt" lists (then their folders
// and the program folder when empty), the product's settings keys, and the
// few keys elsewhere that name the product.
//
// K is the product root itself: AppPath is read there, and the root goes
// with every key below it in one transaction.
#pragma once

void RemoveProductManually();
