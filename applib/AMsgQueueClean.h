// AMsgQueueClean: empties the calling thread's message queue at
// construction, dispatching each message, and tells how it ended.
#pragma once

#include "applib/export.h"

class TIVLIB_EXPORT AMsgQueueClean {
 public:
  enum MSG_QUEUE_STATUS { Emptied = 0, QuitMet = 1, NoThread = 2 };

  AMsgQueueClean();
  MSG_QUEUE_STATUS Status() const { return status_; }

 private:
  MSG_QUEUE_STATUS status_ = Emptied;
};
