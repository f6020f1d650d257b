// The indexer's small dialogs, driven as a person would: clicks, timer
// ticks, checks.
#include "indexer/brindo_dialogs.h"

#include <gtest/gtest.h>

#include "common/build_date.h"
#include "indexer/indexer_settings.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace brindo {
namespace {

void Tick(lumora::DialogModel& d, int times) {
  for (int i = 0; i < times; ++i) SendMessage(d.hwnd(), WM_TIMER, kCountdownTimer, 0);
}

TEST(AFirstIndexDlg, LeftAloneStartsAfterSixtyTicksWithTheSpeedShown) {
  indexer::SetUpdateSpeed(40);
  int seen_countdown = 0;
  std::string countdown_text;
  lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
    SetSliderPosition(d, 70);
    Tick(d, 1);
    countdown_text = d.GetDlgItemText(kIdcFirstCountdown);
    Tick(d, 58);
    seen_countdown = static_cast<AFirstIndexDlg&>(d).countdown();
    EXPECT_FALSE(d.ended());
    Tick(d, 1);
  });
  AFirstIndexDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(countdown_text, "Seconds till automatic start: 59");
  EXPECT_EQ(seen_countdown, 1);
  EXPECT_EQ(indexer::GetUpdateSpeed(), 70u);
}

TEST(AFirstIndexDlg, ButtonsAndAClick) {
  struct Case {
    const char* name;
    bool click_first;  // a click in the dialog stops the countdown
    UINT button;
    INT result;
  } cases[] = {
      {"begin", false, kIdcBegin, IDOK},
      {"not now", false, kIdcNotNow, IDCANCEL},
      {"click then begin", true, kIdcBegin, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (c.click_first) {
        SendMessage(d.hwnd(), WM_LBUTTONDOWN, 0, 0);
        Tick(d, 100);  // the countdown no longer runs
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(d.GetDlgItemText(kIdcFirstCountdown), "");
      }
      EXPECT_TRUE(d.Click(c.button));
    });
    AFirstIndexDlg dlg;
    EXPECT_EQ(dlg.DoModal(), c.result);
  }
}

TEST(AIndexTimeDlg, NotShownWhenTheQuestionIsOff) {
  indexer::SetShowIndexSpeedDialog(false);
  bool shown = false;
  lumora::ScopedModalDriver driver([&](lumora::DialogModel&) { shown = true; });
  EXPECT_EQ(AIndexTimeDlg::Ask(0), IDOK);
  EXPECT_FALSE(shown);
}

TEST(AIndexTimeDlg, CountdownTextsAndEnd) {
  std::vector<std::string> texts;
  lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
    Tick(d, 1);
    texts.push_back(d.GetDlgItemText(kIdcUpdateCountdown));
    Tick(d, 58);
    texts.push_back(d.GetDlgItemText(kIdcUpdateCountdown));
    EXPECT_FALSE(d.ended());
    Tick(d, 1);
  });
  AIndexTimeDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(texts[0], "Trovix will begin updating your local index in: 59 seconds");
  EXPECT_EQ(texts[1], "Trovix will begin updating your local index in:  1 seconds");
}

TEST(AIndexTimeDlg, DoNotNotifyCheckStoresTheOpposite) {
  struct Case {
    INT check;
    const char* stored;
  } cases[] = {{0, "TRUE"}, {1, "FALSE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    indexer::SetShowIndexSpeedDialog(true);
    std::string countdown;
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      d.CheckDlgButton(kIdcDoNotNotify, c.check);
      EXPECT_TRUE(d.Click(kIdcDoNotNotify));
      countdown = d.GetDlgItemText(kIdcUpdateCountdown);
      EXPECT_TRUE(d.Click(kIdcNotNow));
    });
    AIndexTimeDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(countdown, "Press Start to activate indexer");
    EXPECT_EQ(indexer::GetShowIndexSpeedDialog(), std::string(c.stored) == "TRUE");
  }
}

TEST(QuestionDialogs, ResultsByButton) {
  struct Case {
    const char* name;
    std::function<INT()> run;
    UINT button;  // 0: nobody answers
    INT result;
    bool close = false;  // the window is closed instead
  };
  auto stop = [] { return CStopDlg().DoModal(); };
  auto choice = [] { return CNewIndexDlg().DoModal(); };
  auto rebuild = [] { return CRebuildDlg().DoModal(); };
  const Case cases[] = {
      {"stop", stop, kIdcStop, 1},
      {"stop cancel", stop, kIdcStopCancel, 2},
      {"stop escape", stop, IDCANCEL, 2},
      {"stop closed", stop, 0, 2, true},
      {"new rebuild", choice, kIdcRebuild, 1},
      {"new update", choice, kIdcUpdate, 2},
      {"new cancel", choice, IDCANCEL, 0},
      {"new nobody", choice, 0, 0},
      {"rebuild ok", rebuild, IDOK, 1},
      {"rebuild cancel", rebuild, IDCANCEL, 0},
      {"rebuild nobody", rebuild, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (c.close) SendMessage(d.hwnd(), WM_CLOSE, 0, 0);
      if (c.button != 0) {
        EXPECT_TRUE(d.Click(c.button));
      }
    });
    EXPECT_EQ(c.run(), c.result);
  }
}

TEST(CRebuildDlg, OkStoresTheRebuildSpeed) {
  lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
    SetSliderPosition(d, 55);
    d.Click(IDOK);
  });
  EXPECT_EQ(CRebuildDlg().DoModal(), 1);
  EXPECT_EQ(indexer::GetRebuildSpeed(), 55u);
}

TEST(ALowDiskSpaceDlg, MegabytesWithOneDecimal) {
  const std::string text = ALowDiskSpaceDlg::Text("/idx", 1572864, 0x380000);
  EXPECT_EQ(text,
            "The indexer could not finish.\n\nThere is only 1.5 MB of free space available on "
            "your hard drive (/:). Lumora Trovix Indexer needs a minimum of 3.5 MB.\n\nFree up "
            "some disk space.");
  EXPECT_NE(ALowDiskSpaceDlg::Text("/x", 0, 0x380000).find("only 0.0 MB"), std::string::npos);
}

TEST(CNotifyDlg, DurationAndSelfDeletionOnClose) {
  EXPECT_EQ(CNotifyDlg::DurationText(3 * 3600 + 4 * 60 + 5), "03:04:05");
  EXPECT_EQ(CNotifyDlg::DurationText(-1), "00:00:00");

  bool closed = false;
  CNotifyDlg::Figures f;
  f.items = 12;
  f.words = 345;
  auto* dlg = new CNotifyDlg(f, [&] { closed = true; });
  ASSERT_TRUE(dlg->Show(0));
  const HWND h = dlg->hwnd();
  EXPECT_EQ(dlg->GetDlgItemText(kIdcNotifyItems), "12");
  EXPECT_EQ(dlg->GetDlgItemText(kIdcNotifyWords), "345");
  dlg->Click(IDOK);  // hides only
  EXPECT_TRUE(IsWindow(h));
  EXPECT_FALSE(IsWindowVisible(h));
  SendMessage(h, WM_CLOSE, 0, 0);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(IsWindow(h));
}

TEST(CAboutDlg, LosesTopMostOnlyOnItsMessage) {
  struct Case {
    WPARAM w;
    LPARAM l;
    bool top_most;
  } cases[] = {{kAboutNotTopMostW, kAboutNotTopMostL, false}, {3040, 1, true}, {1, 55472, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    CAboutDlg* seen = nullptr;
    std::string version, date;
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      seen = static_cast<CAboutDlg*>(&d);
      version = d.GetDlgItemText(kIdcAboutVersion);
      date = d.GetDlgItemText(kIdcAboutDate);
      SendMessage(d.hwnd(), kAboutNotTopMost, c.w, c.l);
      EXPECT_EQ(seen->top_most(), c.top_most);
    });
    CAboutDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(version, "Version 1.0");
    EXPECT_EQ(date, BuildDate());
  }
}

TEST(CDebugDlg, SwitchesFollowTheChecksAndIdxDoesNothing) {
  Logs() = LogSwitches{};
  lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
    d.Click(kIdcSelectAll);
    EXPECT_EQ(d.IsDlgButtonChecked(kIdcDebugIdx), 1);
    d.CheckDlgButton(kIdcDebugIndex, 0);
    d.Click(IDOK);
  });
  CDebugDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(Logs().dialog);
  EXPECT_FALSE(Logs().index);

  lumora::ScopedModalDriver clear([&](lumora::DialogModel& d) {
    d.Click(kIdcClearAll);
    d.CheckDlgButton(kIdcDebugIdx, 1);
    d.Click(IDOK);
  });
  CDebugDlg again(nullptr);
  again.DoModal();
  EXPECT_FALSE(Logs().dialog);
  EXPECT_FALSE(Logs().index);
  Logs() = LogSwitches{};
}

}  // namespace
}  // namespace brindo
