# Class-library stand-ins: CObject, CString, the CException family,
# CFile/CMemFile, CArchive, CStringArray, CTime and AfxParseURL.
lumora_room(mfc)
list(APPEND PLATFORM_SOURCES
  mfc/AfxParseURL.cpp
  mfc/CArchive.cpp
  mfc/CException.cpp
  mfc/CFile.cpp
  mfc/CMemFile.cpp
  mfc/CObject.cpp
  mfc/CString.cpp
  mfc/CStringArray.cpp
  mfc/CTime.cpp)
