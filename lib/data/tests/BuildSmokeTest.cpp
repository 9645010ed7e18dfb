/*
 * Passes whenever the dataset header compiles and links; it checks nothing else.
 */
#include <gtest/gtest.h>
#include "data/DataSet.h"
TEST(DataSmoke, Builds) { SUCCEED(); }
