// Server name of a URL: the narrow part of the platform's URL splitter that
// the URL helpers need. Internal to the library.
//
// A URL with a server is scheme ":" "//" authority [path]; the scheme is a
// letter followed by letters, digits, "+", "-" or "."; the authority ends at
// the first "/", "?", "#" or the end, drops any user part up to its last "@"
// and any ":port". A bracketed IPv6 literal keeps its brackets.
#pragma once

#include <cstddef>
#include <string_view>

namespace tagsieve {

struct UrlAuthority {
  size_t authority_begin = 0;  // offset of the first character after "//"
  size_t authority_end = 0;    // offset one past the authority
  size_t server_begin = 0;     // offset of the server name
  size_t server_end = 0;       // offset one past the server name
};

// False when the URL has no scheme followed by "//".
bool SplitAuthority(std::string_view url, UrlAuthority* out);

}  // namespace tagsieve
