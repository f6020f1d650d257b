// The start-up program's texts; see startup_texts.h.
#include "startup/startup/startup_texts.h"

#include <cstdio>

#include "platform/controls/message_box.h"

const char* StartupString(unsigned id) {
  switch (id) {
    case 1:
      return "An Update has been postponed because one or more files have not been released by "
             "your system.\nThis Update will be completed the next time you restart Trovix or "
             "re-boot your system.";
    case 2:
      return "Lumora Trovix has altered system settings which will require a reboot to take "
             "effect.\nThese changes will optimize the its performance.\nYou must reboot before "
             "you can use Lumora Trovix.\n\nWould you like to reboot now?";
    case 3:
      return "Trovix was unable to automatically restart Windows.\nPlease select Shutdown from "
             "the Start Menu and select the Restart option to do it manually.";
    case 4:
      return "Lumora Trovix has altered system settings which will take effect after a "
             "reboot.\nThese changes will improve its performance.\nYou must reboot before you "
             "can use Lumora Trovix.\n\nWould you like to reboot now?";
  }
  return "";
}

std::string InitialiseErrorText(int code) {
  char text[96];
  snprintf(text, sizeof(text), "Initialise Error %4d \nPlease Contact your Program Vendor", code);
  return text;
}

std::string LockedText(const std::string& file) {
  return "File " + file + " is locked or read-only\nPlease unlock before proceeding";
}

std::string NotInstalledText(const std::string& file) {
  return "File " + file + " could not be installed\nPlease contact your program vendor";
}

INT StartupMessage(const std::string& text, UINT type) {
  return MessageBox(0, text.c_str(), kStartupAppName, type);
}
