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
  // Fetches the page and writes it, or the page of its failure, to the
  // connection; returns the worker's result code.
  int Fetch();

 private:
  int Worker();

  const CRequestParser& request_;
};
