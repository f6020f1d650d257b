// The browser cache folders that the file walk leaves out, from the
// application library's browser settings, and the user's home folder.
#pragma once

#include <string>
#include <vector>

namespace file_agent {

// The cache folders of the Internet Explorer kind of browser (when its
// settings initialise) followed by those of the Navigator kind (likewise).
std::vector<std::string> BrowserCacheFolders();

// The user's home folder ("" when HOME is unset): the walk's "whole
// computer", and where the trash lives.
std::string HomeFolder();

}  // namespace file_agent
