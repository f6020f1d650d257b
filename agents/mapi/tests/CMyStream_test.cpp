// How the stream over lock bytes fails: a failure of the lock bytes is
// handed back untouched, and the throwing form tells memory from the rest.
#include "agents/mapi/agent/CMyStream.h"

#include <gtest/gtest.h>

#include <new>

#include "agents/mapi/agent/MapiError.h"

namespace mapi_agent {
namespace {

// Lock bytes whose every call fails with one HRESULT; counts its references.
class FailingLockBytes final : public ILockBytes {
 public:
  explicit FailingLockBytes(HRESULT hr) : hr_(hr) {}
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override { return --references_; }
  HRESULT ReadAt(uint64_t, void*, ULONG, ULONG*) override { return hr_; }
  HRESULT WriteAt(uint64_t, const void*, ULONG, ULONG*) override { return hr_; }
  HRESULT Flush() override { return hr_; }
  HRESULT SetSize(uint64_t) override { return hr_; }
  HRESULT LockRegion(uint64_t, uint64_t, ULONG) override { return hr_; }
  HRESULT UnlockRegion(uint64_t, uint64_t, ULONG) override { return hr_; }
  HRESULT Stat(STATSTG*, ULONG) override { return hr_; }
  ULONG references() const { return references_; }

 private:
  const HRESULT hr_;
  ULONG references_ = 1;
};

TEST(CMyStream, LockBytesThatCannotStatMakeNoStreamAndKeepNoReference) {
  for (const HRESULT hr : {STG_E_INVALIDHANDLE, MAPI_E_CALL_FAILED, STG_E_INSUFFICIENTMEMORY}) {
    SCOPED_TRACE(testing::Message() << std::hex << hr);
    FailingLockBytes bytes(hr);
    IStream* stream = reinterpret_cast<IStream*>(&bytes);  // must be reset
    EXPECT_EQ(CMyStream::Create(&bytes, &stream), hr);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(bytes.references(), 1u);
  }
}

TEST(MapiError, ThrowIfFailedTellsMemoryFromOtherFailures) {
  enum class Thrown { kNone, kMemory, kMapi };
  static const struct {
    HRESULT hr;
    Thrown thrown;
  } kCases[] = {
      {S_OK, Thrown::kNone},
      {E_OUTOFMEMORY, Thrown::kMemory},
      {STG_E_INSUFFICIENTMEMORY, Thrown::kMemory},
      {MAPI_E_CALL_FAILED, Thrown::kMapi},
      {STG_E_INVALIDHANDLE, Thrown::kMapi},
      {E_INVALIDARG, Thrown::kMapi},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.hr);
    try {
      ThrowIfFailed(c.hr, "making a stream");
      EXPECT_EQ(c.thrown, Thrown::kNone);
    } catch (const std::bad_alloc&) {
      EXPECT_EQ(c.thrown, Thrown::kMemory);
    } catch (const MapiError& e) {
      EXPECT_EQ(c.thrown, Thrown::kMapi);
      EXPECT_EQ(e.hr(), c.hr);
      EXPECT_STREQ(e.what(), "making a stream");
    }
  }
}

}  // namespace
}  // namespace mapi_agent
