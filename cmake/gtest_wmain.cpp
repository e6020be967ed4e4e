// Entry point of every test executable: wide arguments, as in Tavik.exe,
// so a test sees command lines the way the program does.
#include <gtest/gtest.h>

// What ctest takes for "skipped" (SKIP_RETURN_CODE): every case that ran
// skipped itself, so the entry did not test anything, but did not fail.
constexpr int kAllSkipped = 77;

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (result == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0) return kAllSkipped;
  return result;
}
