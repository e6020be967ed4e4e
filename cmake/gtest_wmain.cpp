// Entry point of every test executable: wide arguments, as in Tavik.exe,
// so a test sees command lines the way the program does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// What ctest takes for "skipped" (SKIP_RETURN_CODE): every case that ran
// skipped itself, so the entry did not test anything, but did not fail.
constexpr int kAllSkipped = 77;

// CI provides every facility a test may skip without (the print spooler,
// drive Z:), so there a skip means the set-up broke: TAVIK_SKIPS_FAIL makes
// it a failure instead of a pass that tested nothing.
bool SkipsFail() {
  const char* v = std::getenv("TAVIK_SKIPS_FAIL");
  return v && *v && *v != '0';
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  const int skipped = run.skipped_test_count();
  if (result != 0 || skipped == 0) return result;
  if (SkipsFail()) {
    std::printf("%d case(s) skipped, and TAVIK_SKIPS_FAIL is set: failing\n", skipped);
    return 1;
  }
  return run.successful_test_count() == 0 ? kAllSkipped : result;
}
