// High-dynamic-range post-processing (first form): the stage keeps its tone-mapping
// values and whether it was initialised.
#pragma once

namespace Zelkor {

class ZKViewport;

class ZKHighDynamicRange {
public:
    // Frees the render targets and gives back the texture resource.
    void Free() {}
    // Least form: remembers the viewport and that it was asked for.
    void Initialize(ZKViewport* viewport) {
        Viewport = viewport;
        Initialized = 1;
    }
    bool IsInitialized() const { return Initialized != 0; }

    ZKViewport* Viewport = nullptr;
    int Initialized = 0;
    // The tone-mapping values, named as the scene file's HDR element names them.
    float KeyValue = 0.0f;
    float ExposureValue = 0.0f;
    int ToneMap = 0;
    int BlueShift = 0;
    int EnableManualExposure = 0;
    int AutoLuminance = 0;
};

} // namespace Zelkor
