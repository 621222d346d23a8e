// Dialog tests need an X display. test.sh starts a private one (Xvfb) and hands
// it over in ORVANE_DIALOG_DISPLAY (the rest of the tests run without one);
// without it the tests are skipped, or fail when CI=true.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Dialogs/Dialogs.h"

inline bool DialogDisplayReady() {
    static const bool ready = [] {
        const char* display = std::getenv("ORVANE_DIALOG_DISPLAY");
        if (display && *display)
            setenv("DISPLAY", display, 1);
        return DialogsAvailable();
    }();
    return ready;
}

#define REQUIRE_DIALOG_DISPLAY()                                                                   \
    do {                                                                                           \
        if (!DialogDisplayReady()) {                                                               \
            const char* ci = std::getenv("CI");                                                    \
            if (ci && std::strcmp(ci, "true") == 0)                                                \
                FAIL() << "no X display for the dialog tests (Xvfb missing?)";                     \
            GTEST_SKIP() << "no X display for the dialog tests";                                   \
        }                                                                                          \
    } while (0)
