// The component framework: the class table, factories, containers with
// their inner objects, aggregation and the framework's exception.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "hub/contentsource/class_table.h"
#include "hub/contentsource/interfaces.h"
#include "hub/dde/CPCException.h"

namespace {

// An outer object that aggregates one content: it answers IContent through
// the content's non-delegating unknown and releases it when it dies.
class Outer final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown) {
      *object = this;
      AddRef();
      return S_OK;
    }
    return inner_->QueryInterface(iid, object);
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG left = --count_;
    if (left == 0) {
      inner_->Release();
      delete this;
    }
    return left;
  }
  IUnknown* inner_ = nullptr;
  std::atomic<ULONG> count_{1};
};

HRESULT CreateContent(const CLSID& clsid, IUnknown* outer, REFIID iid, void** object) {
  void* factory = nullptr;
  HRESULT hr = GetClassObject(clsid, 7, nullptr, IID_IClassFactory, &factory);
  if (FAILED(hr)) return hr;
  auto* f = static_cast<IClassFactory*>(factory);
  hr = f->CreateInstance(outer, iid, object);
  EXPECT_EQ(0u, f->Release());
  return hr;
}

TEST(FrameworkTest, ClassTableAndFactoryEdgeCases) {
  static const CLSID kUnknownClass = GuidFromText("a6983229-6d92-11d1-8f0f-006008031bcf");
  static const struct {
    const char* what;
    const CLSID& clsid;
    const IID& iid;
    HRESULT result;
  } kLookups[] = {
      {"unknown class", kUnknownClass, IID_IClassFactory, REGDB_E_CLASSNOTREG},
      {"content class, other interface", CLSID_CPCContentIE, IID_IContent, E_NOINTERFACE},
      {"factory as IUnknown", CLSID_CPCContentNav, IID_IUnknown, S_OK},
      {"factory", CLSID_CPCContentTest, IID_IClassFactory, S_OK},
  };
  for (const auto& c : kLookups) {
    SCOPED_TRACE(c.what);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(c.result, GetClassObject(c.clsid, 7, nullptr, c.iid, &object));
    if (FAILED(c.result)) {
      EXPECT_EQ(nullptr, object);  // and no factory left behind (leak check)
    } else {
      EXPECT_EQ(0u, static_cast<IUnknown*>(object)->Release());
    }
  }

  static const struct {
    const char* what;
    const CLSID& clsid;
    bool with_outer;
    const IID& iid;
    HRESULT result;
  } kCreates[] = {
      {"outer with an interface", CLSID_CPCContentTest, true, IID_IContent, CLASS_E_NOAGGREGATION},
      {"interface not carried", CLSID_CPCContentIE, false, IID_IContentSourceCtlr, E_NOINTERFACE},
      {"stream of a Navigator content", CLSID_CPCContentNav, false, IID_IStream, E_NOINTERFACE},
      {"stream of a test content", CLSID_CPCContentTest, false, IID_IStream, S_OK},
  };
  for (const auto& c : kCreates) {
    SCOPED_TRACE(c.what);
    Outer* outer = c.with_outer ? new Outer : nullptr;
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(c.result, CreateContent(c.clsid, outer, c.iid, &object));
    if (FAILED(c.result)) {
      EXPECT_EQ(nullptr, object);  // the new container is gone (leak check)
    } else {
      EXPECT_EQ(0u, static_cast<IUnknown*>(object)->Release());
    }
    if (outer != nullptr) delete outer;
  }
}

TEST(FrameworkTest, InnerInterfacesShareTheContainersCount) {
  void* object = nullptr;
  ASSERT_EQ(S_OK, CreateContent(CLSID_CPCContentTest, nullptr, IID_IContent, &object));
  auto* content = static_cast<IContent*>(object);
  void* unknown = nullptr;
  ASSERT_EQ(S_OK, content->QueryInterface(IID_IUnknown, &unknown));
  void* stream = nullptr;
  ASSERT_EQ(S_OK, content->GetContentStream(&stream));
  auto* s = static_cast<IStream*>(stream);
  void* again = nullptr;
  ASSERT_EQ(S_OK, s->QueryInterface(IID_IUnknown, &again));
  EXPECT_EQ(unknown, again);  // one identity through every interface
  EXPECT_EQ(5u, s->AddRef());
  EXPECT_EQ(4u, content->Release());
  static_cast<IUnknown*>(again)->Release();
  static_cast<IUnknown*>(unknown)->Release();
  s->Release();
  // The last Release through an inner interface ends the container and
  // both inner objects (checked by the sanitizers' leak check).
  EXPECT_EQ(0u, s->Release());
}

TEST(FrameworkTest, AggregatedContentLivesByItsOuterObject) {
  auto* outer = new Outer;
  void* inner = nullptr;
  ASSERT_EQ(S_OK, CreateContent(CLSID_CPCContentIE, outer, IID_IUnknown, &inner));
  ASSERT_NE(static_cast<IUnknown*>(outer), inner);
  outer->inner_ = static_cast<IUnknown*>(inner);

  void* object = nullptr;
  ASSERT_EQ(S_OK, outer->QueryInterface(IID_IContent, &object));
  auto* content = static_cast<IContent*>(object);
  EXPECT_EQ(2u, outer->count_.load());  // the content's count is the outer's
  void* identity = nullptr;
  ASSERT_EQ(S_OK, content->QueryInterface(IID_IUnknown, &identity));
  EXPECT_EQ(static_cast<IUnknown*>(outer), identity);
  static_cast<IUnknown*>(identity)->Release();
  content->Release();
  EXPECT_EQ(0u, outer->Release());  // frees the content too (leak check)
}

TEST(FrameworkTest, ModuleLockAndFrameworkCalls) {
  EXPECT_EQ(S_OK, InitFramework(nullptr));
  UninitFramework();
  void* object = nullptr;
  ASSERT_EQ(S_OK, GetClassObject(CLSID_CPCContentIE, 7, nullptr, IID_IClassFactory, &object));
  auto* factory = static_cast<IClassFactory*>(object);
  const LONG before = ModuleLockCount();
  factory->LockServer(TRUE);
  EXPECT_EQ(before + 1, ModuleLockCount());
  factory->LockServer(FALSE);
  EXPECT_EQ(before, ModuleLockCount());
  factory->Release();
}

TEST(FrameworkTest, ExceptionMessages) {
  CPCException empty;
  char buffer[8];
  memset(buffer, 'x', sizeof(buffer));
  UINT help = 9;
  EXPECT_FALSE(empty.GetErrorMessage(buffer, sizeof(buffer), &help));
  EXPECT_EQ(0u, help);
  EXPECT_EQ('x', buffer[0]);
  CString text = "kept";
  EXPECT_FALSE(empty.GetErrorMessage(text));
  EXPECT_STREQ("kept", text);

  CPCException e("Driver failed");
  EXPECT_TRUE(e.GetErrorMessage(buffer, 1));
  EXPECT_STREQ("", buffer);
  EXPECT_TRUE(e.GetErrorMessage(buffer, 7));
  EXPECT_STREQ("Driver", buffer);
  EXPECT_FALSE(e.GetErrorMessage(buffer, 0));
  CPCException copy(e);
  EXPECT_TRUE(copy.GetErrorMessage(text, &help));
  EXPECT_STREQ("Driver failed", text);
  EXPECT_STREQ("CPCException", copy.GetRuntimeClassName());
}

}  // namespace
