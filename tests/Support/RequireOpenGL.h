// Pixel tests need headless OpenGL: where it cannot be had they are skipped
// with the reason, except under CI, where its absence is a failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Direct3D/GL/GLContext.h"

namespace RequireOpenGL {

inline bool OnCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

} // namespace RequireOpenGL

// For a fixture's SetUp (or a test body): returns from it when OpenGL is missing.
#define REQUIRE_OPENGL()                                                                           \
    do {                                                                                           \
        std::string openGlReason;                                                                  \
        if (!Platform::D3D9::GL::HeadlessAvailable(&openGlReason)) {                               \
            if (RequireOpenGL::OnCi())                                                             \
                FAIL() << "no OpenGL under CI: " << openGlReason;                                  \
            GTEST_SKIP() << "no OpenGL here (" << openGlReason << ")";                             \
        }                                                                                          \
    } while (0)
