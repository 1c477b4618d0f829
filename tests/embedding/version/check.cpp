// Compiles only when the generated version header carries the expected parts.
#include <ZorUtilities/ZorUtilitiesVersion.h>

#include <cstring>

static_assert(ZORUTILITIES_VERSION_MAJOR == ZOR_EXPECT_MAJOR, "major");
static_assert(ZORUTILITIES_VERSION_MINOR == ZOR_EXPECT_MINOR, "minor");
static_assert(ZORUTILITIES_VERSION_PATCH == ZOR_EXPECT_PATCH, "patch");
// Each part has a field of three decimal digits below the next one: 1.2.3 gives 1 * 1000000 + 2 *
// 1000 + 3 = 1002003.
static_assert(ZORUTILITIES_VERSION ==
                  ZOR_EXPECT_MAJOR * 1000000 + ZOR_EXPECT_MINOR * 1000 + ZOR_EXPECT_PATCH,
              "comparable number");
// Ordered by each part in turn.
static_assert(ZORUTILITIES_MAKE_VERSION(ZOR_EXPECT_MAJOR, ZOR_EXPECT_MINOR, ZOR_EXPECT_PATCH + 1) >
                  ZORUTILITIES_VERSION,
              "patch orders");
static_assert(ZORUTILITIES_MAKE_VERSION(ZOR_EXPECT_MAJOR, ZOR_EXPECT_MINOR + 1, 0) >
                  ZORUTILITIES_VERSION,
              "minor orders");
static_assert(ZORUTILITIES_MAKE_VERSION(ZOR_EXPECT_MAJOR + 1, 0, 0) > ZORUTILITIES_VERSION,
              "major orders");
#if ZORUTILITIES_VERSION !=                                                                        \
    ZORUTILITIES_MAKE_VERSION(ZOR_EXPECT_MAJOR, ZOR_EXPECT_MINOR, ZOR_EXPECT_PATCH)
#error "the version does not work in #if"
#endif

// strcmp is not a constant expression, so the string is compared at run time and a mismatch
// becomes exit status 1.
int main() { return std::strcmp(ZORUTILITIES_VERSION_STRING, ZOR_EXPECT_STRING) == 0 ? 0 : 1; }
