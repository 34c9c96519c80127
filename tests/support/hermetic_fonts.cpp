// Linked into every test program: before anything starts the toolkit, the program's font lookup is
// pointed at the tests' own font configuration, which names only the fonts scripts/setup installs.
// Pictures drawn by a test then look the same on every machine, whatever other fonts it has.

#include <cstdlib>

#ifndef KS_TEST_FONTS_CONF
#error "KS_TEST_FONTS_CONF names the tests' font configuration"
#endif

namespace {

[[maybe_unused]] const bool g_fontsChosen = [] {
    ::setenv("FONTCONFIG_FILE", KS_TEST_FONTS_CONF, 1);
    ::unsetenv("FONTCONFIG_PATH");
    ::unsetenv("FONTCONFIG_SYSROOT");
    return true;
}();

}  // namespace
