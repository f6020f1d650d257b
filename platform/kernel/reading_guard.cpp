// The calling thread's reading guard (see reading_guard.h).
#include "platform/kernel/reading_guard.h"

namespace lumora {

namespace {

thread_local ReadingGuard* t_guard = nullptr;

}  // namespace

ReadingGuard::~ReadingGuard() = default;

void SetReadingGuard(ReadingGuard* guard) { t_guard = guard; }

ReadingPlace::ReadingPlace(const std::string& place) : guard_(t_guard) {
  if (guard_ != nullptr) pass_over_ = guard_->BeginReading(place);
}

ReadingPlace::~ReadingPlace() {
  if (guard_ != nullptr) guard_->EndReading();
}

}  // namespace lumora
