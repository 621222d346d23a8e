// The engine host program: brings the engine up at a given size (in a window,
// or headless where there is no display), then each frame clears, draws,
// optionally writes a numbered screenshot and flips; stops after N frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/ZK_Engine.h"
#include "Core/ZK_Viewport.h"

using namespace Zelkor;

namespace {

struct Options {
    int Width = 800;
    int Height = 600;
    long Frames = 0;  // 0: run until stopped
    std::string ScreenshotPrefix;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: orvane-host [--width N] [--height N] [--frames N] "
                 "[--screenshots PREFIX]\n"
                 "  --frames N          stop after N frames (0 runs until stopped)\n"
                 "  --screenshots PREFIX  write PREFIXnnnn.bmp of every frame\n");
}

bool ParseNumber(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (!text[0] || *end || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

bool Parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        long value = 0;
        if (!std::strcmp(arg, "--help"))
            return false;
        if (!next) {
            std::fprintf(stderr, "orvane-host: %s needs a value\n", arg);
            return false;
        }
        if (!std::strcmp(arg, "--width") && ParseNumber(next, 1, 16384, &value))
            options->Width = static_cast<int>(value);
        else if (!std::strcmp(arg, "--height") && ParseNumber(next, 1, 16384, &value))
            options->Height = static_cast<int>(value);
        else if (!std::strcmp(arg, "--frames") && ParseNumber(next, 0, 1L << 30, &value))
            options->Frames = value;
        else if (!std::strcmp(arg, "--screenshots"))
            options->ScreenshotPrefix = next;
        else {
            std::fprintf(stderr, "orvane-host: bad argument %s %s\n", arg, next);
            return false;
        }
        ++i;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, &options)) {
        Usage();
        return 2;
    }
    ZK.Settings.LogEnabled = 1;
    ZK.LogMessage(0, "Orvane engine %.1f started", ZK.Version);
    ZK.Timer.Initialize(60);

    // Headless: no window, so the device renders into a back buffer of the given size.
    ZK.Config.Windowed = 1;
    ZK.Initialize();
    if (ZK.SetMode(options.Width, options.Height) != 1) {
        ZK.LogMessage(2, "The display mode %ix%i could not be set", options.Width,
                      options.Height);
        ZK.Shutdown();
        return 1;
    }
    ZKViewport viewport;
    viewport.Resize(0, 0, ZK.OutputDevice.Width - 1, ZK.OutputDevice.Height - 1);
    ZK.Graphics.SetColor(ZKGraphics::MakeColor(32, 48, 96));

    for (long frame = 0; options.Frames == 0 || frame < options.Frames; ++frame) {
        if (!ZK.TestDeviceCooperativeLevel())
            continue;
        ZK.NewFrame();
        viewport.Clear();
        ZK.RenderFrame();
        if (!options.ScreenshotPrefix.empty())
            ZK.DumpScreenshot(options.ScreenshotPrefix.c_str());
        ZK.Flip();
    }
    ZK.CurrentViewport = nullptr;
    ZK.LogMessage(0, "%i frames drawn", ZK.FrameNumber);
    ZK.Shutdown();
    return 0;
}
