// CLMMenuButton: the bar's menu button. A left-button press, or a click
// that reaches the bar as the button's command, shows it pressed while the
// bar's menu is open (command 32812 asks the bar for it); when the menu
// has closed it is drawn released again.
#pragma once

#include "hub/controls/CDibButton.h"

class CLMMenuButton : public CDibButton {
 public:
  static constexpr UINT kMenuCommand = 32812;

  explicit CLMMenuButton(const KitResources& resources = KitResources::Builtin())
      : CDibButton(resources) {}

  bool pressed() const { return pressed_; }
  // Shows the button pressed while the bar's menu is open, then released.
  void OpenMenu();
  // While pressed the button is drawn with its pressed image (selected,
  // neither focused nor disabled).
  void DrawItem(const DRAWITEMSTRUCT* dis) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void SetPressed(bool pressed);

  bool pressed_ = false;
};
