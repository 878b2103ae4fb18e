// The main of every GoogleTest suite: GoogleTest's own, except that a run
// in which a test was skipped (GTEST_SKIP) and none failed ends with status
// 77, which ctest reports as skipped; and under CI (CI=true), where every
// peer is installed, a skipped test fails the run.

#include <gtest/gtest.h>

#include <cstdio>

#include "peers.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  if (rc != 0 || run.skipped_test_count() == 0) return rc;
  if (ifs::testing::OnCi()) {
    std::fprintf(stderr, "CI=true: %d test(s) skipped, and nothing may be skipped there\n", run.skipped_test_count());
    return 1;
  }
  return ifs::testing::kSkipped;
}
