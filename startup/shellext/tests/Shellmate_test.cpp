// The Find extension: its component rules, one table, and the command
// through the file browser's Find menu with a stand-in application library.
#include "startup/shellext/Shellmate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/controls/message_box.h"
#include "platform/files/paths.h"
#include "platform/settings/registry.h"
#include "platform/shell/shell_host.h"
#include "platform/testing/registry_values.h"
#include "platform/testing/test_root.h"
#include "startup/shellext/CShellExtension.h"

namespace {

using lumora::testing::SetRegText;

constexpr char kRoot[] = "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion";
constexpr CLSID kForeign = GuidFromText("07830D31-A95E-11cf-A12A-AA000400F8EE");

class DummyOuter : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};

TEST(ShellmateTest, ComponentRules) {
  // Foreign class: refused, out pointer null.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(DllGetClassObject(kForeign, IID_IClassFactory, &object), MakeHresult(0x80040111));
  EXPECT_EQ(object, nullptr);
  // A factory asked for a foreign interface is freed again.
  EXPECT_EQ(DllGetClassObject(kShellmateClsid, IID_IStream, &object), E_NOINTERFACE);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(
      DllGetClassObject(kShellmateClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
      S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  DummyOuter outer;
  object = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->LockServer(TRUE), E_NOTIMPL);

  // Selections of 0, 1 and 2 files.
  const std::vector<std::pair<std::vector<std::string>, HRESULT>> selections = {
      {{}, E_FAIL}, {{"/home/u/a.txt"}, S_OK}, {{"/a", "/b"}, E_FAIL}};
  for (const auto& [files, want] : selections) {
    SCOPED_TRACE(files.size());
    IShellExtInit* init = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init)),
              S_OK);
    IDataObject* data = CreateHDropDataObject(files);
    EXPECT_EQ(init->Initialize(nullptr, data, nullptr), want);
    data->Release();
    IContextMenu* menu = nullptr;
    ASSERT_EQ(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu)), S_OK);
    if (want == S_OK) {
      EXPECT_STREQ(static_cast<CShellExtension*>(menu)->file(), "/home/u/a.txt");
    }
    EXPECT_EQ(menu->QueryContextMenu(0, 0, 1, 100, 0), 1);
    // Help flag; a short buffer gets size - 1 bytes and a NUL.
    char buffer[8];
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, buffer, sizeof(buffer)),
              E_INVALIDARG);
    EXPECT_EQ(menu->GetCommandString(0, GCS_VERBA, nullptr, buffer, 6), S_OK);
    EXPECT_EQ(std::string(buffer, 8), std::string("Activ\0xx", 8));
    EXPECT_EQ(menu->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
    menu->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    init->Release();
  }
  factory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

class ShellmateBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = lumora::testing::TestRoot();
    app_ = root_ + "/app";
    lumora::MakeDirs(app_);
    Copy(lumora::testing::BinDir() + "/libShellmate.so", app_ + "/libShellmate.so");
    Copy(lumora::testing::BinDir() + "/standin/libTivLib.so", app_ + "/libTivLib.so");
    SetRegText(HKEY_LOCAL_MACHINE, kRoot, "AppPath", app_);
    SetRegText(HKEY_LOCAL_MACHINE, kRoot, "BasePath", root_ + "/data");
    SetRegText(HKEY_LOCAL_MACHINE,
               std::string(lumora::kFindExtensionsKey) + "\\LumoraSearch SoloEdition", "",
               "{07830D31-A95E-11cf-A12A-AA000400F8ED}");
    SetRegText(HKEY_LOCAL_MACHINE,
               std::string(lumora::kFindExtensionsKey) + "\\LumoraSearch SoloEdition\\0", "",
               "Lumora Trovix");
    SetRegText(HKEY_CLASSES_ROOT, "CLSID\\{07830D31-A95E-11cf-A12A-AA000400F8ED}\\InprocServer32",
               "", app_ + "/libShellmate.so");
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) { boxes_.push_back(r); });
  }
  void TearDown() override { lumora::SetMessageBoxSink(nullptr); }

  static void Copy(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary) << in.rdbuf();
  }
  std::string Calls() const {
    std::ifstream in(root_ + "/calls.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string root_, app_;
  std::vector<lumora::MessageBoxRecord> boxes_;
};

TEST_F(ShellmateBrowserTest, FindEntryStartsTheProductAndShowsTheBar) {
  EXPECT_EQ(lumora::ChooseFindEntry(app_, "Lumora Trovix", {"/x"}), S_OK);
  EXPECT_EQ(Calls(), "start_procs (null)\nshow_ZB\nstart_ZB\n");

  std::ofstream(root_ + "/bar_running") << "";
  std::remove((root_ + "/calls.log").c_str());
  EXPECT_EQ(lumora::ChooseFindEntry(app_, "Lumora Trovix", {"/x"}), S_OK);
  EXPECT_EQ(Calls(), "start_procs (null)\nshow_ZB\n");
  EXPECT_TRUE(boxes_.empty());

  // A library outside the install folder is never loaded.
  EXPECT_EQ(lumora::ChooseFindEntry(root_, "Lumora Trovix", {"/x"}), E_FAIL);
}

TEST_F(ShellmateBrowserTest, UnknownLocationShowsBothBoxes) {
  HKEY root = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, kRoot, &root), ERROR_SUCCESS);
  RegDeleteValue(root, "BasePath");
  RegCloseKey(root);
  EXPECT_EQ(lumora::ChooseFindEntry(app_, "Lumora Trovix", {"/x"}), MakeHresult(0x80000000));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].caption, "Lumora Trovix Explorer Extension");
  EXPECT_EQ(boxes_[1].text,
            "Trovix error: Registry key " + std::string(kRoot) + "\\\\BasePath not found");
  EXPECT_EQ(boxes_[1].caption, "Lumora Trovix Shell Extension");
  EXPECT_EQ(Calls(), "");
}

}  // namespace
