#include "applib/AToCString.h"

AToCString::AToCString(int value) { text_.Format("%d", value); }
AToCString::AToCString(unsigned int value) { text_.Format("%u", value); }
AToCString::AToCString(long value) { text_.Format("%ld", value); }
AToCString::AToCString(unsigned long value) { text_.Format("%lu", value); }
AToCString::AToCString(double value) { text_.Format("%g", value); }
