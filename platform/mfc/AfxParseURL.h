// AfxParseURL: splits a URL into service type, server, object part and
// port, the way the class library's Internet helpers do.
//
// Service types: ftp 1, gopher 2, http and https 3 (both are Web URLs, so
// both give server and port), file 0x1001, news 0x1005, anything else 0.
// The scheme compares without regard to case. After "scheme://" the server
// runs to the next "/" (a "user:password@" part is dropped, ":digits" is
// the port); the object part is the rest as it stands ("/" when empty),
// query and fragment included, nothing decoded.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/mfc/CString.h"
#include "platform/win_types.h"

using INTERNET_PORT = uint16_t;

constexpr DWORD AFX_INET_SERVICE_FTP = 1;
constexpr DWORD AFX_INET_SERVICE_GOPHER = 2;
constexpr DWORD AFX_INET_SERVICE_HTTP = 3;
constexpr DWORD AFX_INET_SERVICE_FILE = 0x1001;
constexpr DWORD AFX_INET_SERVICE_NEWS = 0x1005;

// TRUE when the URL has a known scheme followed by "//" and a valid port.
// The service type is set from the scheme even when the rest fails to
// parse; the texts are then empty and the port 0.
PLATFORM_EXPORT BOOL AfxParseURL(const char* url, DWORD& service_type, CString& server,
                                 CString& object, INTERNET_PORT& port);
