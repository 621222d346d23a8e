// Shared set-up of the shader tests: the engine on the recording back end,
// message boxes and fatal reports caught, and shader resources made from text
// the way the model reader makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Shaders/ZK_PixelShader.h"
#include "Rendering/Shaders/ZK_VertexShader.h"
#include "Support/RecordingEngine.h"
#include "System/Win32.h"

namespace ShaderTesting {

using namespace Zelkor;

// One caught message. Fatal reports use the same type with flags 0, as their handler receives
// none.
struct Report {
    std::string text, caption;
    UINT flags = 0;
};
// Being inline, each list is one object for the whole program, however many test files include
// this header. SetUp has to empty them between tests.
inline std::vector<Report> g_boxes;
inline std::vector<Report> g_fatal;
// Takes the place of the real message box and answers IDOK, so a test never waits for a user. Null
// texts are stored as empty strings, since a std::string cannot be made from null.
inline int RecordBox(HWND, const char* text, const char* caption, UINT flags) {
    g_boxes.push_back({text ? text : "", caption ? caption : "", flags});
    return IDOK;
}
inline void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back({text ? text : "", caption ? caption : "", 0});
}

// Code as the model reader stores it: engine memory, with the terminating
// zero counted in the length.
template <class Shader> void SetCode(Shader* shader, const std::string& text) {
    // Meant for a shader that has no code yet, since the pointer is simply overwritten. "abc"
    // gives a length of 4, and even an empty text gives 1.
    shader->Code = static_cast<char*>(ZK.malloc(text.size() + 1));
    std::memcpy(shader->Code, text.c_str(), text.size() + 1);
    shader->CodeLength = static_cast<std::int32_t>(text.size() + 1);
}

// Only fills in the resource. The caller sets Profile if it needs another one and then calls
// Initialize, which does the compiling.
inline ZKVertexShader* MakeVertexShader(const char* name, int language, const std::string& text) {
    auto* shader = static_cast<ZKVertexShader*>(ZK.CreateResource(name, ZK_RESOURCE_VERTEXSHADER));
    shader->Language = language;
    SetCode(shader, text);
    return shader;
}

inline ZKPixelShader* MakePixelShader(const char* name, int language, const std::string& text) {
    auto* shader = static_cast<ZKPixelShader*>(ZK.CreateResource(name, ZK_RESOURCE_PIXELSHADER));
    shader->Language = language;
    SetCode(shader, text);
    return shader;
}

// Position, normal and one texture-coordinate set.
inline const D3DVERTEXELEMENT9 kElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};

class ShaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_boxes.clear();
        g_fatal.clear();
        // Installed before the engine starts, so a box raised during the start is caught too. The
        // old hook is kept for TearDown.
        previousBox = Platform::SetMessageBoxHook(RecordBox);
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        ZK.RegisterErrorHandler(RecordFatal);
    }
    // The box hook goes last, so a message raised while the engine stops is still recorded and not
    // shown.
    void TearDown() override {
        ZK.RegisterErrorHandler(nullptr);
        RecordingEngine::Stop(window);
        Platform::SetMessageBoxHook(previousBox);
    }

    // A register holds four floats, so a count of 2 returns 8 values and register first + 1 begins
    // at index 4.
    static std::vector<float> DeviceVertexRegisters(int first, int count) {
        std::vector<float> values(static_cast<std::size_t>(count) * 4);
        EXPECT_EQ(ZK.Device->GetVertexShaderConstantF(first, values.data(), count), D3D_OK);
        return values;
    }
    static std::vector<float> DevicePixelRegisters(int first, int count) {
        std::vector<float> values(static_cast<std::size_t>(count) * 4);
        EXPECT_EQ(ZK.Device->GetPixelShaderConstantF(first, values.data(), count), D3D_OK);
        return values;
    }

    HWND window = nullptr;
    Platform::MessageBoxHook previousBox = nullptr;
};

} // namespace ShaderTesting
