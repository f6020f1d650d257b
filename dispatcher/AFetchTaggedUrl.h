// AFetchTaggedUrl: request kind `o`, an engine's page fetched and passed
// through the tag replacer (no search), shown under the fetched-page policy.
// Only http and https addresses are fetched.
#pragma once

#include "dispatcher/CExternalConnection.h"
#include "dispatcher/export.h"

class CRequestParser;

class DISPATCHER_EXPORT AFetchTaggedUrl : public CExternalConnection {
 public:
  AFetchTaggedUrl(const CRequestParser& request, CConnection* connection);
  int result() const { return result_; }

 private:
  int Worker();

  const CRequestParser& request_;
  int result_ = 0;
};

// Writes the framed error page that follows a worker's result: nothing for
// 0, 19 and 21; else `error_text`, or string 310 when it is empty, under an
// error status (404 for a missing file, 502 for an address that could not
// be opened, 504 for a time-out, else 500).
void WriteWorkerFailure(CConnection* connection, int result, const CString& error_text);
