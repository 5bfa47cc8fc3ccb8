// The tests of the suite on a real system root drive the real engines, so they run
// in a private system of their own (see PrivateSystem.h).
#include "PrivateSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const char *bin = std::getenv("SUITE_BIN_DIR");
    const std::filesystem::path vpnd = std::filesystem::path(bin ? bin : ".") / "vpnd";
    if (const auto status = systemtest::enterPrivateSystem(vpnd))
        return *status;
    return RUN_ALL_TESTS();
}
