// The journeys' own entry: GoogleTest with a picture of the screen kept for
// every failed check. It links nothing of the program.
#include "driver/Journey.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    outside::InstallFailurePictures();
    return RUN_ALL_TESTS();
}
