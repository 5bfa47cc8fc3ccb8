// A test program run by itself, not through ctest, finds the fixtures, the built
// programs and the source tree where this build put them, and runs headless. What
// the environment already says wins.
#include <cstdlib>

namespace {

struct SuiteTestDefaults
{
    SuiteTestDefaults()
    {
        ::setenv("SUITE_FIXTURES", SUITE_DEFAULT_FIXTURES, 0);
        ::setenv("SUITE_BIN_DIR", SUITE_DEFAULT_BIN_DIR, 0);
        ::setenv("SUITE_SOURCE_DIR", SUITE_DEFAULT_SOURCE_DIR, 0);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
};

const SuiteTestDefaults defaults;

} // namespace

// Qt and libcurl keep some allocations until exit by design; ctest turns leak
// detection off for every test, and so does a test run by hand. ASAN_OPTIONS in the
// environment still overrides this.
extern "C" __attribute__((used, visibility("default"))) const char *__asan_default_options()
{
    return "detect_leaks=0";
}
