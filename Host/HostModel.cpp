// The host's model view: one loader per model file extension, each giving a
// placed element that is framed by a camera from its bounding sphere, animated
// at 60 frames a second, turned a little each frame and drawn.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_RenderElement.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"

using namespace Zelkor;

namespace {

// Effects and textures a model names are looked up beside it.
void UseModelFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    if (folder.empty())
        return;
    if (!ZK.EffectFolder)
        ZK.EffectFolder = strdup(folder.c_str());
    if (!ZK.TextureFolder)
        ZK.TextureFolder = strdup(folder.c_str());
}

ZKRenderElement* LoadX(const std::string& path) {
    UseModelFolder(path);
    ZKObjectX* object = ZK.LoadX(path.c_str(), 0);
    return object ? ZK.CreateEntityX(object, path.c_str()) : nullptr;
}

// One branch per model format.
ZKRenderElement* LoadModel(const std::string& path) {
    std::string extension = path.substr(std::min(path.size(), path.find_last_of('.')));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".x")
        return LoadX(path);
    return nullptr;
}

struct ShownModel {
    bool Tried = false;
    ZKRenderElement* Element = nullptr;
    ZKCamera Camera;
};

ShownModel& Shown() {
    static ShownModel shown;
    return shown;
}

} // namespace

// Draws the model into the current frame; the first call loads it (the engine
// keeps it until it shuts down). False when the file cannot be shown.
bool DrawHostModel(const std::string& path) {
    ShownModel& shown = Shown();
    if (!shown.Tried) {
        shown.Tried = true;
        shown.Element = LoadModel(path);
        if (!shown.Element) {
            ZK.LogMessage(2, "The model %s could not be shown", path.c_str());
            return false;
        }
        shown.Element->SetFlags(ZK_ELEMENT_NOCULL, 0);
        shown.Element->Animate(0);
        const ZKBoundingSphere* sphere = shown.Element->GetBoundingSphere();
        const D3DXVECTOR3 centre = sphere ? sphere->Center : D3DXVECTOR3(0, 0, 0);
        const float radius = std::max(sphere ? sphere->Radius : 1.0f, 0.01f);
        ZKCamera& camera = shown.Camera;
        camera.SetPosition(centre + D3DXVECTOR3(0, radius * 0.5f, -radius * 2.5f));
        camera.SetTarget(centre);
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(float(ZK.OutputDevice.Width) / float(ZK.OutputDevice.Height));
        camera.NearClip = radius * 0.05f;
        camera.FarClip = radius * 10;
        ZK.LogMessage(0, "Model %s: radius %g", path.c_str(), double(radius));
    }
    if (!shown.Element)
        return false;
    shown.Camera.SetActive();
    shown.Element->Rotate({0, 0.5f, 0});
    shown.Element->Animate(1.0f / 60);
    shown.Element->Render();
    return true;
}
