// Tests that need a real X display (an OpenGL context on a window, the dialog
// layer's GTK windows) take the one test.sh starts (Xvfb), handed over in
// ORVANE_DIALOG_DISPLAY; without it they are skipped, or fail when CI=true.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace TestDisplay {

// The display's name ("" when none was handed over).
inline std::string Name() {
    const char* display = std::getenv("ORVANE_DIALOG_DISPLAY");
    return display ? display : "";
}

} // namespace TestDisplay

#define REQUIRE_TEST_DISPLAY()                                                                     \
    do {                                                                                           \
        if (TestDisplay::Name().empty()) {                                                         \
            const char* ci = std::getenv("CI");                                                    \
            if (ci && std::strcmp(ci, "true") == 0)                                                \
                FAIL() << "no X display for this test (ORVANE_DIALOG_DISPLAY, Xvfb missing?)";     \
            GTEST_SKIP() << "no X display (ORVANE_DIALOG_DISPLAY) for this test";                  \
        }                                                                                          \
    } while (0)
