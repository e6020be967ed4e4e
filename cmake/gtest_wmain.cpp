// Entry point of every test executable: wide arguments, as in Tavik.exe,
// so a test sees command lines the way the program does.
#include <gtest/gtest.h>

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
