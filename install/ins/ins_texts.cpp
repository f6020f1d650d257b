// The update installer's texts; see ins_texts.h.
#include "install/ins/ins_texts.h"

const char* InsString(unsigned id) {
  switch (id) {
    case 1:
      return "&About StaticInstall...";
    case 2:
      return "The Update Notes  file %1!s! could not be launched.";
    case 3:
      return "Trovix Update Error";
    case 4:
      return "System error %1!d! \n You will need to re-install Trovix. If this problem persists "
             "then please Contact your program vendor.";
    case 5:
      return "Trovix has been updated to version %1!s!.";
    case 6:
      return "New version available: %1!s!";
    case 7:
      return "Currently installed version: %1!s!";
    case 9:
      return "Failed while installing file %1!s! ";
  }
  return "";
}

std::string InsFormat(const char* text, const std::string& value) {
  std::string out = text;
  for (const char* insert : {"%1!s!", "%1!d!"}) {
    const size_t at = out.find(insert);
    if (at != std::string::npos) return out.replace(at, 5, value);
  }
  return out;
}
