// ZKVertexShader: one vertex shader from a model file (shader assembly or
// HLSL text), its vertex declaration and its constants. Before each draw the
// segment drawing asks it to refresh every constant from the engine's state
// (lights, matrices, camera, material, fog, time, viewport, mouse, random
// numbers) into the engine's register copy and on to the device.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "D3DX/Shader/D3DX9Shader.h"
#include "Direct3D/D3D9.h"

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

// One constant of a vertex or pixel shader. Model files store the first 24
// bytes (register, kind, value) in their older versions, all 56 in the newest.
struct ZK_VERTEX_SHADER_CONSTANT {
    std::int32_t Register = 0;
    std::int32_t Kind = 0;
    float Value[4] = {}; // the literal kind's value
    char Name[32] = {};  // HLSL variable; empty for constants set by register
};

class ZKVertexShader : public ZKEngineResource {
public:
    // Languages of `Language`.
    static constexpr std::int32_t Assembly = 0;
    static constexpr std::int32_t HLSL = 2;

    ZKVertexShader() = default;
    ~ZKVertexShader() override;
    ZKVertexShader(const ZKVertexShader&) = delete;
    ZKVertexShader& operator=(const ZKVertexShader&) = delete;
    void OnLostDevice() override {}
    void OnResetDevice() override {}

    // Create the shader and its declaration; nothing without elements or on a
    // device whose vertex-shader profile is below `Profile`.
    void Initialize(const D3DVERTEXELEMENT9* elements);
    void InitializeHLSL(const D3DVERTEXELEMENT9* elements);

    ZK_VERTEX_SHADER_CONSTANT* AddConstant();
    int GetNumConstants() const { return static_cast<int>(Constants.size()); }
    void ClearConstants() { Constants.clear(); }

    // Computes constant `index` into the engine's register copy and sends it.
    void InitializeConstant(int index);
    void SetConstant(const ZK_VERTEX_SHADER_CONSTANT* constant, const float* values, int count);
    void SetHLSLConstant(const char* name, const float* values, int count);

    std::vector<std::unique_ptr<ZK_VERTEX_SHADER_CONSTANT>> Constants;
    IDirect3DVertexDeclaration9* Declaration = nullptr;
    std::int32_t DeclarationTextLength = 0;
    std::int32_t VertexFormat = 0;
    std::int32_t FVFTextLength = 0;
    IDirect3DVertexShader9* Shader = nullptr;
    ID3DXConstantTable* ConstantTable = nullptr;
    std::int32_t Language = Assembly;
    // Lowest device profile needed: 0 vs 1.1, 1 vs 2.0, 3 vs 2.0 software,
    // 4 vs 3.0, 5 vs 3.0 software.
    std::int32_t Profile = 0;
    char* Code = nullptr;        // ZKEngine::malloc
    std::int32_t CodeLength = 0; // with the terminating zero
    char* DeclarationText = nullptr;
    char* FVFText = nullptr;
    float TimeCyclePeriod = 120.0f;
    D3DXMATRIX World{};
    D3DXMATRIX View{};
    D3DXMATRIX Projection{};
    D3DXMATRIX Work{};

private:
    friend class ZKVertexShaderInspector;

    // Releases whatever an earlier Initialize made.
    void ReleaseDeviceObjects();
    // Creates the shader from compiled code, then the declaration.
    void CreateShader(ID3DXBuffer* code, const D3DVERTEXELEMENT9* elements);
    // Fills `destination` for a constant kind; false when the kind sends nothing.
    bool Compute(int kind, float* destination, bool transpose, int* count);

    // Providers, one per constant kind (see InitializeConstant).
    bool GetLightDirection(int light, float* destination);
    bool GetLightColor(int light, float* destination);
    bool GetLightPosition(int light, float* destination);
    void GetTransformationMatrix(float* destination, bool transpose);
    void GetWorldMatrix(float* destination, bool transpose);
    void GetViewMatrix(float* destination, bool transpose);
    void GetProjectionMatrix(float* destination, bool transpose);
    void GetInverseWorldMatrix(float* destination, bool transpose);
    void GetWorldViewMatrix(float* destination, bool transpose);
    bool GetCameraPosition(float* destination);
    void GetSegmentLocation(float* destination);
    bool GetMaterialColor(float* destination);
    void GetFogParameters(float* destination);
    void GetInverseWorldViewMatrix(float* destination, bool transpose);
    bool GetMaterialSpecularColor(float* destination);
    bool GetMaterialSpecularPower(float* destination);
    void GetTime(float* destination);
    void GetTransposedWorldMatrix(float* destination, bool transpose);
    void GetInverseTransposedWorldMatrix(float* destination, bool transpose);
    void GetTransposedViewMatrix(float* destination, bool transpose);
    void GetInverseViewMatrix(float* destination, bool transpose);
    void GetInverseTransposedViewMatrix(float* destination, bool transpose);
    void GetTransposedProjectionMatrix(float* destination, bool transpose);
    void GetInverseProjectionMatrix(float* destination, bool transpose);
    void GetInverseTransposedProjectionMatrix(float* destination, bool transpose);
    void GetInverseTransformationMatrix(float* destination, bool transpose);
    void GetTransposedTransformationMatrix(float* destination, bool transpose);
    void GetInverseTransposedTransformationMatrix(float* destination, bool transpose);
    void GetTransposedWorldViewMatrix(float* destination, bool transpose);
    void GetInverseTransposedWorldViewMatrix(float* destination, bool transpose);
    void GetViewProjectionMatrix(float* destination, bool transpose);
    void GetInverseViewProjectionMatrix(float* destination, bool transpose);
    void GetTransposedViewProjectionMatrix(float* destination, bool transpose);
    void GetInverseTransposedViewProjectionMatrix(float* destination, bool transpose);
    bool GetFarClipPlane(float* destination);
    bool GetNearClipPlane(float* destination);
    bool GetViewportWidth(float* destination);
    bool GetViewportHeight(float* destination);
    bool GetViewportWidthInverse(float* destination);
    bool GetViewportHeightInverse(float* destination);
    bool GetCameraForwardVector(float* destination);
    void GetCameraSideVector(float* destination);
    void GetCameraUpVector(float* destination);
    bool GetCameraFieldOfView(float* destination);
    // The cyclic time T (see InitializeConstant) and its period.
    float CycleTime() const;
    void GetTime0_X(float* destination);
    void GetCosTime0_X(float* destination);
    void GetSinTime0_X(float* destination);
    void GetTanTime0_X(float* destination);
    void GetTime0_X_Packed(float* destination);
    void GetTime0_1(float* destination);
    void GetCosTime0_1(float* destination);
    void GetSinTime0_1(float* destination);
    void GetTanTime0_1(float* destination);
    void GetTime0_1_Packed(float* destination);
    void GetTime0_2PI(float* destination);
    void GetCosTime0_2PI(float* destination);
    void GetSinTime0_2PI(float* destination);
    void GetTanTime0_2PI(float* destination);
    void GetTime0_2PI_Packed(float* destination);
    void GetTimeCyclePeriod(float* destination);
    void GetTimeElapsed(float* destination);
    bool GetLeftMouseButton(float* destination);
    bool GetRightMouseButton(float* destination);
    bool GetMiddleMouseButton(float* destination);
    bool GetMouseButtonsPacked(float* destination);
    bool GetMouseCoordinateX(float* destination);
    bool GetMouseCoordinateY(float* destination);
    bool GetMouseCoordinateXNDC(float* destination);
    bool GetMouseCoordinateYNDC(float* destination);
    bool GetMouseCoordsPacked(float* destination);
    bool GetMouseCoordinateXY(float* destination);
    bool GetMouseCoordinateXYNDC(float* destination);
    void GetRandomFraction1PerEffect(float* destination);
    void GetRandomFraction2PerEffect(float* destination);
    void GetRandomFraction3PerEffect(float* destination);
    void GetRandomFraction4PerEffect(float* destination);

    // Copies `matrix`, transposed when `transpose` is set.
    static void SetMatrix(const D3DXMATRIX& matrix, float* destination, bool transpose);
};

} // namespace Zelkor
