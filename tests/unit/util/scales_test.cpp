/*
 * Checks the scale tables at valid indexes and just outside them, where the answer is 0, and the
 * decibel conversion with its fixed result for tiny, zero and negative input.
 */
#include "util/scales.h"

#include <gtest/gtest.h>

namespace quarnix {
namespace {

TEST(ScaleTables, VoltsSecondsAndHertz) {
    EXPECT_DOUBLE_EQ(VoltsPerUnit(0, 1), 0.2);
    EXPECT_DOUBLE_EQ(VoltsPerUnit(6, 10), 0.02);
    EXPECT_DOUBLE_EQ(VoltsPerUnit(-1, 1), 0);
    EXPECT_DOUBLE_EQ(VoltsPerUnit(7, 1), 0);
    EXPECT_DOUBLE_EQ(SecondsPerDiv(0, false), 0.2e-6);
    EXPECT_DOUBLE_EQ(SecondsPerDiv(20, false), 1);
    EXPECT_DOUBLE_EQ(SecondsPerDiv(16, true), 3600);
    // The roll table ends at 16, although index 20 is valid without roll mode.
    EXPECT_DOUBLE_EQ(SecondsPerDiv(17, true), 0);
    EXPECT_DOUBLE_EQ(SecondsPerDiv(-1, false), 0);
    EXPECT_DOUBLE_EQ(FFTHzPerDiv(8), 2e3);
    EXPECT_DOUBLE_EQ(FFTHzPerDiv(21), 0);
}

TEST(ToDecibel, FloorsAtMinusOne) {
    EXPECT_DOUBLE_EQ(ToDecibel(1), 0);
    EXPECT_DOUBLE_EQ(ToDecibel(10), 20);
    EXPECT_DOUBLE_EQ(ToDecibel(0), -1);
    EXPECT_DOUBLE_EQ(ToDecibel(1e-31), -1);
    EXPECT_DOUBLE_EQ(ToDecibel(-5), -1);
}

}  // namespace
}  // namespace quarnix
