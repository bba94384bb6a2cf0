#include <gtest/gtest.h>

#include "keno/random.h"

// Alone in its program: the first draw of a run that names no seed.
TEST(RandomSeed, WithoutASeedTheStateComesFromTheHost) {
    RandomDraw(80);
    uint32_t first = RandomState();
    // From state 0 the first draw would leave state 1; a host seed leaves
    // that with a chance of one in four billion.
    EXPECT_NE(first, 1u);
}
