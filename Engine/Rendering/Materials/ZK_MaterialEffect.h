// ZKMaterialEffect: one D3DX effect compiled from an ".fx" file, with the
// handles of the parameters whose semantics the engine knows. SetParams and
// SetParamsPass fill them from the engine's current state (matrices, camera,
// lights, fog, time, the material being drawn, bound textures, viewport, mouse,
// random numbers) before the drawing paths run the effect's passes. Every
// effect shares one effect pool. ZKEngine::LoadMaterialEffect makes them.
#pragma once

#include "Core/Base/ZK_Resource.h"
#include "D3DX/Effect/D3DX9Effect.h"
#include "System/Win32.h"

struct D3DXMATRIX;

namespace Zelkor {

// A parameter handle of an effect (D3DX's handle type); null means none.
using ZKEffectHandle = D3DXHANDLE;

class ZKMaterialEffect : public ZKEngineResource {
public:
    static constexpr int NumLights = 8;
    static constexpr int NumTextureUnits = 16;
    static constexpr int NumRandomFractions = 4;

    ZKMaterialEffect() = default;
    ~ZKMaterialEffect() override;
    ZKMaterialEffect(const ZKMaterialEffect&) = delete;
    ZKMaterialEffect& operator=(const ZKMaterialEffect&) = delete;
    void OnLostDevice() override;
    void OnResetDevice() override;

    // What materials ask of their effect: a top-level parameter by name, and
    // setting a parameter's bytes (null / failure without an effect).
    virtual ZKEffectHandle ParameterHandle(const char* name);
    virtual HRESULT SetParameterValue(ZKEffectHandle handle, const void* data, UINT bytes);

    // Finds the first valid technique and the handle of every known semantic.
    void ParseParams();
    // Fills the known parameters; with `worldOnly` only the world-dependent matrices.
    void SetParams(bool worldOnly);
    // "PassIndex" and the per-pass random numbers.
    void SetParamsPass(int pass);
    void SetWorldMatrixArray(const D3DXMATRIX* matrices, int count);
    // Sets one 4-byte value by parameter name.
    void SetValue(const char* name, const float* value);
    // The technique a draw uses: the engine's override name when set, else
    // (without an override index) the effect's own; with an override index
    // and no name the effect's current technique stays. False when the named
    // or own technique cannot be set (the caller reports it).
    bool SelectTechnique();

    ID3DXEffect* D3DEffect = nullptr;
    ZKEffectHandle Technique = nullptr;
    ZKEffectHandle World = nullptr;
    ZKEffectHandle WorldInverse = nullptr;
    ZKEffectHandle WorldScale = nullptr;
    ZKEffectHandle WorldRotate = nullptr;
    ZKEffectHandle View = nullptr;
    ZKEffectHandle ViewInverse = nullptr;
    ZKEffectHandle Projection = nullptr;
    ZKEffectHandle ProjectionInverse = nullptr;
    ZKEffectHandle ViewProjection = nullptr;
    ZKEffectHandle ViewProjectionInverse = nullptr;
    ZKEffectHandle WorldView = nullptr;
    ZKEffectHandle WorldViewInverse = nullptr;
    ZKEffectHandle WorldViewProjection = nullptr;
    ZKEffectHandle WorldViewProjectionInverse = nullptr;
    ZKEffectHandle WorldMatrixArray = nullptr;
    ZKEffectHandle EyePosition = nullptr; // "EYEPOS", else "ViewPosition"
    ZKEffectHandle AmbientLightColor = nullptr;
    ZKEffectHandle ShadowColor = nullptr;
    ZKEffectHandle SpecularColor = nullptr;
    ZKEffectHandle LightPosition[NumLights] = {};
    ZKEffectHandle LightDirection[NumLights] = {};
    ZKEffectHandle LightColor[NumLights] = {};
    ZKEffectHandle Fog = nullptr;
    ZKEffectHandle FogColor = nullptr;
    ZKEffectHandle Time = nullptr;
    ZKEffectHandle TimeElapsed = nullptr;
    ZKEffectHandle MaterialAmbient = nullptr; // looked up, never set
    ZKEffectHandle MaterialDiffuse = nullptr;
    ZKEffectHandle MaterialSpecular = nullptr;
    ZKEffectHandle MaterialPower = nullptr;
    ZKEffectHandle MaterialEmissive = nullptr; // looked up, never set
    ZKEffectHandle TextureUnit[NumTextureUnits] = {};
    ZKEffectHandle FieldOfView = nullptr;
    ZKEffectHandle NearClipPlane = nullptr;
    ZKEffectHandle FarClipPlane = nullptr;
    ZKEffectHandle ViewportWidth = nullptr;
    ZKEffectHandle ViewportHeight = nullptr;
    ZKEffectHandle RandomFractionPerPass[NumRandomFractions] = {};
    ZKEffectHandle RandomFractionPerEffect[NumRandomFractions] = {};
    ZKEffectHandle PassIndex = nullptr;
    ZKEffectHandle MouseButtonsPacked = nullptr;
    ZKEffectHandle MouseCoordsPacked = nullptr;

    // The pool every loaded effect compiles into; each loaded effect holds one
    // reference, and the pointer is cleared when the last is released.
    static ID3DXEffectPool* Pool;
    // References the loaded effects hold on Pool.
    static int PoolReferences;

private:
    friend class ZKEngine;
    bool HoldsPool = false; // this effect took one of PoolReferences
};

} // namespace Zelkor
