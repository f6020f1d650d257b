// ADisplayUrlResult: a result with an address, fetched and shown in the
// browser through the local server, with the query words highlighted.
//
// Only addresses that a result of ours can carry are fetched: http and
// https of another machine (fetch_guard.h), and file URLs whose path is a
// document of the file agent in the index and, with its links and ".."
// resolved, lies inside one of the file agent's roots; anything else is
// answered as a file that cannot be found.
// The file shown is the one opened and checked, read from that handle. The page
// goes out under the fetched-page policy (no script, no plug-in), after a
// base tag so that its relative links resolve at its source, with its
// in-page anchors pointed at the local server.
#pragma once

#include <memory>

#include "dispatcher/CExternalConnection.h"
#include "dispatcher/export.h"
#include "platform/mfc/CString.h"

class CRequestParser;
class ServerContext;

class DISPATCHER_EXPORT ADisplayUrlResult : public CExternalConnection {
 public:
  // Shows the result at the request's `url`; the reply is complete on return.
  ADisplayUrlResult(const CRequestParser& request, CConnection* connection);

  // `page` with every in-page anchor ("#..." href of an <A> tag) turned
  // into ServerUrl + `query` + the "#" part, so it jumps within the page as
  // shown here rather than at the source that the base tag names.
  static CString RewriteInPageAnchors(ServerContext& server, const CString& page,
                                      const CString& query);
  // Whether `url` may be fetched for the browser: http or https of another
  // machine, or a file
  // URL of an indexed document of the file agent inside one of its roots.
  static bool MayShow(ServerContext& server, const CString& url);
  // Whether `url` is an http or https address.
  static bool IsWebAddress(const CString& url);

  int result() const { return result_; }

 private:
  int Worker();
  // The file of a file URL through the file agent's roots
  // (OpenInFileAgentRoots); null with the last error set (2 for a file
  // gone, outside or swapped for a link) when it cannot be shown.
  static std::shared_ptr<AInetStream> OpenFileResult(ServerContext& server, const CString& url);

  const CRequestParser& request_;
  int result_ = 0;
};
