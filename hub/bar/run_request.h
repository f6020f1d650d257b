// Which run requests the bar acts on: links of the local HTTP server only
// ("http://127.0.0.1:PORT/..." or "http://localhost:PORT/...", at the
// server's port, as request files write them). Anything else — a program's
// path, a file, another scheme, another host or port — is dropped, so that
// what a file names cannot choose what opens.
#pragma once

#include <cstdint>
#include <string_view>

bool IsLocalServerLink(std::string_view url, uint16_t port);
