// CLMMenuButton: the bar's menu button. A left-button press shows it
// pressed and asks the bar for its menu (command 32812); when the menu has
// closed it is drawn released again.
#pragma once

#include "hub/controls/CDibButton.h"

class CLMMenuButton : public CDibButton {
 public:
  static constexpr UINT kMenuCommand = 32812;

  explicit CLMMenuButton(const KitResources& resources = KitResources::Builtin())
      : CDibButton(resources) {}

  bool pressed() const { return pressed_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  bool pressed_ = false;
};
