# MFC stand-ins of the platform layer: CObject, the CException family,
# CFile/CMemFile, CArchive, CStringArray, CTime (CString is listed by the
# platform's own CMakeLists.txt).
list(APPEND PLATFORM_SOURCES
  mfc/CObject.cpp
  mfc/CException.cpp
  mfc/CFile.cpp
  mfc/CMemFile.cpp
  mfc/CArchive.cpp
  mfc/CStringArray.cpp
  mfc/CTime.cpp
  files/fs.cpp)
list(APPEND PLATFORM_TESTS
  tests/CArchive_test.cpp
  tests/CTime_test.cpp
  tests/fs_test.cpp)
