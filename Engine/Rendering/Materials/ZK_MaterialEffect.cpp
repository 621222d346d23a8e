// Material effects: loading an ".fx" file into the shared pool with the
// engine's defines, the semantic handles, and the per-draw parameter values
// taken from the engine's state (see ZK_MaterialEffect.h).
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Core/Math/ZK_DrawingRandom.h"

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/State/ZK_Viewport.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Shaders/ZK_ShaderSource.h"

namespace Zelkor {

// Loads D3DX effects and feeds them the engine's state. LoadMaterialEffect returns an already
// loaded effect or compiles the file into the shared pool, then ParseParams caches a handle for
// the semantics the engine knows. For a draw, SelectTechnique picks the technique, SetParams
// writes the matrices and the scene values, and SetParamsPass writes what changes from pass to
// pass. A semantic the shader doesn't declare leaves its handle null, and the setters skip it, so
// a shader pays only for the values it names. Pool and PoolReferences are static and shared by the
// effects; the destructor gives back what loading took.
ID3DXEffectPool* ZKMaterialEffect::Pool = nullptr;
// Counted beside the pool's own COM count, so the destructor knows when to clear Pool without
// relying on what Release returns.
int ZKMaterialEffect::PoolReferences = 0;

namespace {

constexpr char CompilerErrorCaption[] = "Effect Compiler Error";

// A cached inverse whose first element holds the largest float is stale.
const D3DXMATRIX& FreshInverse(D3DXMATRIX& cache, const D3DXMATRIX& source) {
    // The test looks at the cache alone and can't tell that the source has changed. Code that
    // changes a source matrix must therefore put FLT_MAX back into the cache's _11, or the old
    // inverse goes on being served.
    if (cache._11 == FLT_MAX)
        ZK.MatrixInvert(&source, &cache);
    return cache;
}

// Applies a first and then b, as D3DX multiplies row vectors from the left; Product(world, view)
// takes a point from object space to view space. Swapping the arguments gives a different matrix.
D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &a, &b);
    return out;
}

// Inverts anew on each call, unlike FreshInverse. It serves the matrices that depend on the world,
// which changes from object to object, so a cache would seldom help.
D3DXMATRIX Inverse(const D3DXMATRIX& m) {
    D3DXMATRIX out;
    ZK.MatrixInvert(&m, &out);
    return out;
}

// Effect colours are the engine's 0-255 values over 256.
D3DXVECTOR4 Color256(float r, float g, float b, float a) {
    // Full intensity 255 becomes 255 / 256 = 0.99609375, not 1. Callers that want an alpha of
    // exactly 1 pass 256, as the ambient, shadow and specular colours do.
    return {r / 256.0f, g / 256.0f, b / 256.0f, a / 256.0f};
}

} // namespace

// Releases the effect before its share of the pool, since the effect was compiled into that pool.
// HoldsPool is false when loading stopped before a reference was taken, and then the count stays
// untouched. With two effects loaded the count goes 2, 1, 0; at 0 Pool becomes null, so the next
// load creates a new pool instead of using a released one.
ZKMaterialEffect::~ZKMaterialEffect() {
    if (D3DEffect)
        D3DEffect->Release();
    D3DEffect = nullptr;
    if (HoldsPool && Pool) {
        HoldsPool = false;
        Pool->Release();
        if (--PoolReferences <= 0) {
            PoolReferences = 0;
            Pool = nullptr;
        }
    }
}

// D3DX needs this before the device is reset, so that the effect lets go of its device-bound
// resources; otherwise they can make the reset fail. OnResetDevice is the other half and belongs
// after a successful reset.
void ZKMaterialEffect::OnLostDevice() {
    if (D3DEffect)
        D3DEffect->OnLostDevice();
}

void ZKMaterialEffect::OnResetDevice() {
    if (D3DEffect)
        D3DEffect->OnResetDevice();
}

ZKEffectHandle ZKMaterialEffect::ParameterHandle(const char* name) {
    return D3DEffect && name ? D3DEffect->GetParameterByName(nullptr, name) : nullptr;
}

HRESULT ZKMaterialEffect::SetParameterValue(ZKEffectHandle handle, const void* data, UINT bytes) {
    return D3DEffect ? D3DEffect->SetValue(handle, data, bytes) : E_FAIL;
}

// Has to run after D3DEffect is set and before SetParams, which sees null handles until then and
// would write nothing. The handles belong to this D3DEffect, so replacing the effect object means
// parsing again.
void ZKMaterialEffect::ParseParams() {
    if (!D3DEffect)
        return;
    // Cleared first, so an effect with no technique the device can run ends with null, which
    // SelectTechnique reports as false.
    Technique = nullptr;
    D3DEffect->FindNextValidTechnique(nullptr, &Technique);
    auto find = [this](const char* semantic) {
        return D3DEffect->GetParameterBySemantic(nullptr, semantic);
    };
    World = find("World");
    WorldInverse = find("WorldInverse");
    WorldScale = find("WorldScale");
    WorldRotate = find("WorldRotate");
    View = find("View");
    ViewInverse = find("ViewInverse");
    Projection = find("Projection");
    ProjectionInverse = find("ProjectionInverse");
    ViewProjection = find("ViewProjection");
    ViewProjectionInverse = find("ViewProjectionInverse");
    WorldView = find("WorldView");
    WorldViewInverse = find("WorldViewInverse");
    WorldViewProjection = find("WorldViewProjection");
    WorldViewProjectionInverse = find("WorldViewProjectionInverse");
    WorldMatrixArray = find("WorldMatrixArray");
    EyePosition = find("EYEPOS");
    if (!EyePosition)
        EyePosition = find("ViewPosition");
    AmbientLightColor = find("AMBIENTLIGHTCOLOR");
    ShadowColor = find("SHADOWCOLOR");
    SpecularColor = find("SPECULARCOLOR");
    // The longest name built here is "RandomFraction1PerEffect", 24 characters and a terminator,
    // so 32 bytes are enough. A longer semantic would be cut by snprintf and then not be found.
    char semantic[32];
    for (int i = 0; i < NumLights; ++i) {
        std::snprintf(semantic, sizeof semantic, "LIGHTDIR%i", i);
        LightDirection[i] = find(semantic);
        std::snprintf(semantic, sizeof semantic, "LIGHTPOS%i", i);
        LightPosition[i] = find(semantic);
        std::snprintf(semantic, sizeof semantic, "LIGHTCOL%i", i);
        LightColor[i] = find(semantic);
    }
    Fog = find("FOG");
    FogColor = find("FOGCOLOR");
    Time = find("TIME");
    TimeElapsed = find("TimeElapsed");
    MaterialAmbient = find("MATERIALAMBIENT");
    MaterialDiffuse = find("MATERIALDIFFUSE");
    MaterialSpecular = find("MATERIALSPECULAR");
    MaterialPower = find("MATERIALPOWER");
    MaterialEmissive = find("MATERIALEMISSIVE");
    for (int i = 0; i < NumTextureUnits; ++i) {
        std::snprintf(semantic, sizeof semantic, "TEXUNIT%i", i);
        TextureUnit[i] = find(semantic);
    }
    FieldOfView = find("FOV");
    NearClipPlane = find("NearClipPlane");
    FarClipPlane = find("FarClipPlane");
    ViewportWidth = find("ViewportWidth");
    ViewportHeight = find("ViewportHeight");
    for (int i = 0; i < NumRandomFractions; ++i) {
        // These semantics count from 1 while the array counts from 0: RandomFractionPerPass[0]
        // holds "RandomFraction1PerPass". Lights and texture units count from 0 in both.
        std::snprintf(semantic, sizeof semantic, "RandomFraction%iPerPass", i + 1);
        RandomFractionPerPass[i] = find(semantic);
        std::snprintf(semantic, sizeof semantic, "RandomFraction%iPerEffect", i + 1);
        RandomFractionPerEffect[i] = find(semantic);
    }
    PassIndex = find("PassIndex");
    MouseButtonsPacked = find("MouseButtonsPacked");
    MouseCoordsPacked = find("MouseCoordsPacked");
}

// The world-dependent matrices come first, so that a draw where only the object has moved can stop
// at the worldOnly test. The values after it depend on the camera, scene, material or input and
// keep what the last full call wrote. Where a source is missing, such as a camera, material,
// viewport or texture, the parameter also keeps its earlier value; only the mouse fractions fall
// back to 0.
void ZKMaterialEffect::SetParams(bool worldOnly) {
    if (!D3DEffect)
        return;
    ID3DXEffect* e = D3DEffect;
    const D3DXMATRIX world = ZK.WorldMatrix;
    const D3DXMATRIX view = ZK.ViewMatrix;
    const D3DXMATRIX projection = ZK.ProjectionMatrix;

    // Decomposing costs more than a plain copy, so it is done only when the shader asks for one of
    // the two results. WorldRotate is rebuilt from the quaternion and so carries neither scale nor
    // translation.
    if (WorldScale || WorldRotate) {
        D3DXVECTOR3 scale(1, 1, 1), translation(0, 0, 0);
        D3DXQUATERNION rotation(0, 0, 0, 1);
        D3DXMatrixDecompose(&scale, &rotation, &translation, &world);
        if (WorldScale) {
            const D3DXVECTOR4 v(scale.x, scale.y, scale.z, 1.0f);
            e->SetVector(WorldScale, &v);
        }
        if (WorldRotate) {
            D3DXMATRIX m;
            D3DXMatrixRotationQuaternion(&m, &rotation);
            e->SetMatrix(WorldRotate, &m);
        }
    }
    if (World)
        e->SetMatrix(World, &world);
    if (WorldInverse) {
        const D3DXMATRIX m = Inverse(world);
        e->SetMatrix(WorldInverse, &m);
    }
    if (WorldView || WorldViewInverse) {
        const D3DXMATRIX worldView = Product(world, view);
        if (WorldView)
            e->SetMatrix(WorldView, &worldView);
        if (WorldViewInverse) {
            const D3DXMATRIX m = Inverse(worldView);
            e->SetMatrix(WorldViewInverse, &m);
        }
    }
    if (WorldViewProjection || WorldViewProjectionInverse) {
        // Multiplied from the local copies in the order world, view, projection. ViewProjection
        // further down is taken from the engine's own ViewProjectionMatrix instead, so that matrix
        // has to be kept in step with the view and projection for the two to agree.
        const D3DXMATRIX wvp = Product(Product(world, view), projection);
        if (WorldViewProjection)
            e->SetMatrix(WorldViewProjection, &wvp);
        if (WorldViewProjectionInverse) {
            const D3DXMATRIX m = Inverse(wvp);
            e->SetMatrix(WorldViewProjectionInverse, &m);
        }
    }
    if (worldOnly)
        return;

    if (View)
        e->SetMatrix(View, &view);
    if (Projection)
        e->SetMatrix(Projection, &projection);
    // The three inverses below go through the engine's caches, so effects drawn under the same
    // camera share one inversion. The call may write to the engine's matrix, which is why it takes
    // ZK's members and not the local copies.
    if (ViewInverse)
        e->SetMatrix(ViewInverse, &FreshInverse(ZK.InverseViewMatrix, ZK.ViewMatrix));
    if (ProjectionInverse)
        e->SetMatrix(ProjectionInverse,
                     &FreshInverse(ZK.InverseProjectionMatrix, ZK.ProjectionMatrix));
    if (ViewProjectionInverse)
        e->SetMatrix(ViewProjectionInverse,
                     &FreshInverse(ZK.InverseViewProjectionMatrix, ZK.ViewProjectionMatrix));
    if (ViewProjection)
        e->SetMatrix(ViewProjection, &ZK.ViewProjectionMatrix);

    auto setVector = [e](ZKEffectHandle handle, const D3DXVECTOR4& v) {
        if (handle)
            e->SetVector(handle, &v);
    };
    auto setFloat = [e](ZKEffectHandle handle, float value) {
        if (handle)
            e->SetFloat(handle, value);
    };
    setVector(AmbientLightColor,
              Color256(ZK.AmbientLight.r, ZK.AmbientLight.g, ZK.AmbientLight.b, 256.0f));
    setVector(ShadowColor, Color256(ZK.ShadowColor.r, ZK.ShadowColor.g, ZK.ShadowColor.b, 256.0f));
    setVector(SpecularColor,
              Color256(ZK.SpecularColor.r, ZK.SpecularColor.g, ZK.SpecularColor.b, 256.0f));
    // Only the lights the scene holds; the others keep their values.
    const int lights = std::min(ZK.SceneLights.GetCount(), static_cast<int>(NumLights));
    // Light i fills LIGHTPOSi, LIGHTDIRi and LIGHTCOLi. With 3 lights in the scene, indices 0 to 2
    // are written; with 12, the first 8.
    for (int i = 0; i < lights; ++i) {
        const ZKLight* light = ZK.SceneLights.GetLight(i);
        if (!light)
            continue;
        setVector(LightPosition[i],
                  D3DXVECTOR4(light->Position.x, light->Position.y, light->Position.z, 1.0f));
        setVector(LightDirection[i],
                  D3DXVECTOR4(light->Direction.x, light->Direction.y, light->Direction.z, 1.0f));
        // Strength is folded into the colour, and the colour isn't divided by 256 as the others
        // are: red 0.5 at strength 2 arrives as 1.0.
        setVector(LightColor[i],
                  D3DXVECTOR4(light->Color.r * light->Strength, light->Color.g * light->Strength,
                              light->Color.b * light->Strength, 1.0f));
    }
    if (ZK.CurrentCamera) {
        const D3DXVECTOR3& p = ZK.CurrentCamera->Position;
        setVector(EyePosition, D3DXVECTOR4(p.x, p.y, p.z, 0.0f));
    }
    if (const ZKMaterial* m = ZK.CurrentMaterial) {
        setVector(MaterialDiffuse, Color256(m->Color.r, m->Color.g, m->Color.b, m->Color.a));
        setVector(MaterialSpecular,
                  Color256(m->Specular.r, m->Specular.g, m->Specular.b, m->Specular.a));
        setFloat(MaterialPower, m->Power);
    }
    setVector(
        Fog, D3DXVECTOR4(ZK.Fog.Start, ZK.Fog.End, ZK.Fog.Scale, static_cast<float>(ZK.Fog.State)));
    setVector(FogColor, Color256(static_cast<float>(ZK.FogRed), static_cast<float>(ZK.FogGreen),
                                 static_cast<float>(ZK.FogBlue), 0.0f));
    setFloat(Time, ZK.Timer.TotalTicks);
    // A unit with no bound texture is skipped rather than set to null, so the effect keeps the
    // texture it was last given for that unit.
    for (int i = 0; i < NumTextureUnits; ++i)
        if (TextureUnit[i] && ZK.BoundTextures[i])
            e->SetTexture(TextureUnit[i], ZK.BoundTextures[i]);
    if (ZK.CurrentCamera) {
        setFloat(NearClipPlane, ZK.CurrentCamera->NearClip);
        setFloat(FarClipPlane, ZK.CurrentCamera->FarClip);
    }
    const ZKViewport* viewport = ZK.CurrentViewport;
    if (viewport) {
        setFloat(ViewportWidth, static_cast<float>(viewport->Width));
        setFloat(ViewportHeight, static_cast<float>(viewport->Height));
    }
    if (ZK.CurrentCamera)
        setFloat(FieldOfView, ZK.CurrentCamera->FieldOfView);
    setFloat(TimeElapsed, ZK.Timer.LastTicks);
    const ZKInputMouse& mouse = ZK.Input.Mouse;
    setVector(MouseButtonsPacked, D3DXVECTOR4(mouse.GetMouseButton(0) ? 1.0f : 0.0f,
                                              mouse.GetMouseButton(1) ? 1.0f : 0.0f,
                                              mouse.GetMouseButton(2) ? 1.0f : 0.0f, 0.0f));
    if (MouseCoordsPacked) {
        const D3DXVECTOR3& p = mouse.GetMousePosition();
        // Without a viewport (or an empty one) the fractions read 0.
        const float width = viewport && viewport->Width ? static_cast<float>(viewport->Width) : 0;
        const float height =
            viewport && viewport->Height ? static_cast<float>(viewport->Height) : 0;
        // Packs the position as given and then as a fraction of the viewport: (320, 240) in a 640
        // by 480 viewport gives (320, 240, 0.5, 0.5). The zero tests keep the division from
        // running on an empty viewport.
        setVector(MouseCoordsPacked,
                  D3DXVECTOR4(p.x, p.y, width ? p.x / width : 0.0f, height ? p.y / height : 0.0f));
    }
    // The random number is an argument, so it is drawn before setFloat looks at the handle. A full
    // call thus takes four numbers from the generator whether or not the shader uses them.
    for (ZKEffectHandle handle : RandomFractionPerEffect)
        setFloat(handle, GetDrawingRandomMinMax(ZK.Math, 0.0f, 1.0f));
}

// D3DX passes on a parameter changed between BeginPass and EndPass only after CommitChanges, so
// call this before BeginPass or commit afterwards. Unlike SetParams, it draws a random number only
// for a handle that exists.
void ZKMaterialEffect::SetParamsPass(int pass) {
    if (!D3DEffect)
        return;
    if (PassIndex)
        D3DEffect->SetInt(PassIndex, pass);
    for (ZKEffectHandle handle : RandomFractionPerPass)
        if (handle)
            D3DEffect->SetFloat(handle, GetDrawingRandomMinMax(ZK.Math, 0.0f, 1.0f));
}

void ZKMaterialEffect::SetWorldMatrixArray(const D3DXMATRIX* matrices, int count) {
    // The sign is tested before the cast, as a negative count would turn into a huge unsigned one.
    if (D3DEffect && WorldMatrixArray && matrices && count > 0)
        D3DEffect->SetMatrixArray(WorldMatrixArray, matrices, static_cast<UINT>(count));
}

void ZKMaterialEffect::SetValue(const char* name, const float* value) {
    // D3DX accepts a parameter's name where it expects a handle, so this needs no cached handle
    // but costs a lookup by string on each call. The four bytes are copied as they are.
    if (D3DEffect && name && value)
        D3DEffect->SetValue(name, value, sizeof(float));
}

// An override name wins over an override index. A name this effect doesn't have gives false and
// doesn't fall back to Technique, and the effect's current technique then stays selected.
bool ZKMaterialEffect::SelectTechnique() {
    if (!D3DEffect)
        return false;
    const std::string& name = ZK.GetTechniqueOverrideName();
    if (!name.empty()) {
        ZKEffectHandle technique = D3DEffect->GetTechniqueByName(name.c_str());
        return technique && SUCCEEDED(D3DEffect->SetTechnique(technique));
    }
    if (ZK.GetTechniqueOverride())
        return true;
    return Technique && SUCCEEDED(D3DEffect->SetTechnique(Technique));
}

// ---- Loading
// ------------------------------------------------------------------------------------------

ZKMaterialEffect* ZKEngine::LoadMaterialEffect(const char* name, int useFolder) {
    if (!name || !*name)
        return nullptr;
    // Every holder counts: one holder's DeleteResource must not free an effect
    // that others still use.
    if (auto* found =
            static_cast<ZKMaterialEffect*>(FindResource(name, ZK_RESOURCE_MATERIALEFFECT))) {
        found->AddRef();
        return found;
    }
    const bool folderUsed = useFolder && EffectFolder && *EffectFolder;
    const std::string fullName = folderUsed ? std::string(EffectFolder) + name : name;
    // Tested before CreateResource, so a missing file leaves no half-made resource behind. From
    // the creation on, each failing path has to call DeleteResource.
    if (!FileSystem.FileExists(fullName)) {
        const std::string text = std::string("File '") + name + "' not found in current path";
        MessageBoxA(WindowHandle, text.c_str(), CompilerErrorCaption,
                    MB_SETFOREGROUND | MB_SYSTEMMODAL | MB_ICONERROR);
        return nullptr;
    }
    auto* effect = static_cast<ZKMaterialEffect*>(CreateResource(name, ZK_RESOURCE_MATERIALEFFECT));
    if (!effect)
        return nullptr;
    std::snprintf(effect->FileName, sizeof effect->FileName, "%s", fullName.c_str());
    // A new pool arrives with one reference, which becomes this effect's; an existing one gets one
    // more. Either way the effect owns exactly one, and the count and HoldsPool are set only once
    // it does, so the deletion after a failed creation gives nothing back.
    if (ZKMaterialEffect::Pool) {
        ZKMaterialEffect::Pool->AddRef();
    } else if (FAILED(D3DXCreateEffectPool(&ZKMaterialEffect::Pool))) {
        ZKMaterialEffect::Pool = nullptr;
        DeleteResource(effect);
        return nullptr;
    }
    ++ZKMaterialEffect::PoolReferences;
    effect->HoldsPool = true;

    // Includes resolve beside the effect first, then through the file layer
    // (library archives included) as named.
    const std::size_t slash = fullName.find_last_of("\\/");
    // The slash is kept: "fx/water.fx" gives "fx/", while a bare "water.fx" gives an empty folder.
    const std::string folder = slash == std::string::npos ? "" : fullName.substr(0, slash + 1);
    ZKShaderInclude include(folder.c_str());
    // D3DX reads the macros up to an entry with null members, so the list has to end with one. The
    // vector stays alive through the call that uses its data.
    const std::vector<D3DXMACRO> macros = EngineShaderMacros();
    ID3DXBuffer* errors = nullptr;
    const HRESULT result =
        D3DXCreateEffectFromFileA(Device, fullName.c_str(), macros.data(), &include, 0,
                                  ZKMaterialEffect::Pool, &effect->D3DEffect, &errors);
    if (FAILED(result) || !effect->D3DEffect) {
        const std::string text = ShaderErrorText(errors, fullName);
        MessageBoxA(WindowHandle, text.c_str(), CompilerErrorCaption,
                    MB_SETFOREGROUND | MB_SYSTEMMODAL);
        if (errors)
            errors->Release();
        effect->D3DEffect = nullptr;
        DeleteResource(effect); // releases its pool reference
        return nullptr;
    }
    // The compiler can hand back a buffer of warnings on success too, so it is released on this
    // path as well.
    if (errors)
        errors->Release();
    effect->ParseParams();
    return effect;
}

} // namespace Zelkor
