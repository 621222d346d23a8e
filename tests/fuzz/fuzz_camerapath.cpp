// Fuzz target: a camera path file read, played to its end (bounded) and
// written back.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "FuzzSupport.h"
#include "GameFuzzSupport.h"
#include "Presentation/Camera/BL_CameraPath.h"

namespace {

struct Environment {
    Environment() {
        Folder = GameFuzzSupport::MakeGameFolder("camerapath");
        Zelkor::ZK.RegisterErrorHandler(FuzzSupport::IgnoreFatal);
    }
    ~Environment() {
        // With the error_code overload, a failed removal is dropped instead of thrown; an
        // exception leaving this destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    std::string Folder;
};

Environment& Env() {
    static Environment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Environment& env = Env();
    const std::string input = env.Folder + "/Camera_Path.xml";
    if (!GameFuzzSupport::WriteInputFile(input, data, size))
        return 0;
    BLCameraPath path;
    // An empty path stops here, so the playback below has at least one point.
    if (!path.Load(input) || path.m_Points.empty())
        return 0;
    // Playback starts at the first point, at the beginning of its segment, with that point's delay
    // still to run.
    path.m_iCurrentPoint = 0;
    path.m_fSegmentT = 0.0f;
    path.m_fRemainingDelay = path.FirstPointDelay();
    // At most 2000 steps of 0.05, so 100 units of path time, which bounds inputs with huge delays.
    for (int frame = 0; frame < 2000 && path.Advance(0.05f); ++frame) {
    }
    // Index 1 is read below, so two points are needed.
    if (path.m_Points.size() > 1) {
        path.InsertCopyBefore(path.m_Points[1]);
        path.RemovePoint(path.m_Points[0]);
    }
    path.Save(env.Folder + "/Out.xml");
    return 0;
}
