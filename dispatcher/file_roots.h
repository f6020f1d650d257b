// The file agent's roots as the local server sees them. A file of the file
// agent is shown or opened through the server only when it lies inside one
// of them, so that a link inside a root that leads out (or a document that
// was indexed through one) never reaches a file outside the named folders.
#pragma once

#include <string>

#include "platform/files/fd.h"

// Whether `path`, with its links and ".." resolved, lies inside a root of
// the file agent (lumora::LiesWithin). The roots are read from the settings
// at each call: the settings pages may change them while the server runs.
bool InFileAgentRoots(const std::string& path);
// `path` opened for reading when the file opened lies inside a root of the
// file agent (lumora::OpenFileWithin): what is shown is read from this
// handle, so a file swapped for a link after any check is never shown.
// Invalid on failure, errno kept.
lumora::UniqueFd OpenInFileAgentRoots(const std::string& path);
