// The OpenGL back end of the device against plain OpenGL drawing the same scene
// at 1024x768 headless: textured, depth-tested, alpha-blended fill (pixels per
// second) and small lit textured triangles (triangles per second), one finished
// frame per iteration. The plain programs mirror what the fixed-function
// programs compute, so the difference is the cost of the layer.
#include "Direct3D/D3D9.h"
#include "Direct3D/D3D9Control.h"

#include <benchmark/benchmark.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The 512 and 384 in kFillVertex are half of these sizes: a new frame size needs the same change
// there, or the plain scene's quads no longer cover its target.
constexpr UINT kWidth = 1024, kHeight = 768;
constexpr int kLayers = 4;              // full-screen quads per fill frame
constexpr UINT kTriangles = 20000;      // small triangles per frame
// Must divide kTriangles evenly (20000 / 200 = 100 draws), because each draw takes a full batch
// and a partial last one would read past the vertices. Three times this number must also fit
// 16-bit indices: here they run from 0 to 599.
constexpr UINT kTrianglesPerDraw = 200; // as a render method batches them
constexpr UINT kTexture = 256;

// 28 bytes without padding: the colour lies at offset 16 and the texture coordinates at 20. The
// flexible vertex format and the attribute offsets in both FillFrame methods depend on this order.
struct FillVertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
// 32 bytes, with the normal at offset 12 and the texture coordinates at 24. There is no colour, so
// on the device the material supplies it.
struct LitVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// Opaque texels as 0xAARRGGBB: red rises with x, green with y, and blue alternates in squares of 8
// texels. For x = 128, y = 0 the red is 128 * 255 / 256 = 127 and bit 3 of x ^ y is clear, which
// gives 0xFF7F0040.
std::vector<DWORD> TextureTexels() {
    std::vector<DWORD> texels(kTexture * kTexture);
    for (UINT y = 0; y < kTexture; ++y)
        for (UINT x = 0; x < kTexture; ++x)
            texels[y * kTexture + x] = 0xFF000000u | ((x * 255 / kTexture) << 16) |
                                       ((y * 255 / kTexture) << 8) | (((x ^ y) & 8) ? 0xC0 : 0x40);
    return texels;
}

std::vector<FillVertex> FillQuads() {
    std::vector<FillVertex> v;
    for (int layer = 0; layer < kLayers; ++layer) {
        // Depths go 0.9, 0.8, 0.7, 0.6, from back to front, so each layer passes the depth test
        // over the one before it and every layer is blended. In the opposite order the later quads
        // would be rejected and the pixel count reported would be wrong.
        const float z = 0.9f - 0.1f * static_cast<float>(layer);
        // Direct3D 9 puts pixel centres on whole coordinates, so a quad from -0.5 to 1023.5 covers
        // pixels 0 to 1023 exactly. The texture repeats 4 times across and 3 times down (1024 /
        // 256 and 768 / 256), one texel to a pixel.
        const float w = static_cast<float>(kWidth) - 0.5f, h = static_cast<float>(kHeight) - 0.5f;
        const FillVertex quad[6] = {
            {-0.5f, -0.5f, z, 1, 0x80FFFFFF, 0, 0}, {w, -0.5f, z, 1, 0x80FFFFFF, 4, 0},
            {-0.5f, h, z, 1, 0x80FFFFFF, 0, 3},     {w, -0.5f, z, 1, 0x80FFFFFF, 4, 0},
            {w, h, z, 1, 0x80FFFFFF, 4, 3},         {-0.5f, h, z, 1, 0x80FFFFFF, 0, 3}};
        v.insert(v.end(), quad, quad + 6);
    }
    return v;
}

// Triangles about 4 pixels on a side, spread over the screen in clip space.
void SmallTriangles(std::vector<LitVertex>* vertices, std::vector<unsigned short>* indices) {
    // Clip space is 2 units wide, so 8 / 1024 of it is 8 / 1024 * 512 = 4 pixels, and likewise 4
    // pixels in height.
    const float sx = 8.f / kWidth, sy = 8.f / kHeight;
    for (UINT i = 0; i < kTriangles; ++i) {
        // The steps 37 and 53 share no factor with 200 and 150, so the pairs of x and y repeat
        // after 600 triangles. Later triangles therefore land on earlier ones at the same depth
        // 0.5 and are drawn just because the depth test accepts equal values.
        const float x = -1.f + 2.f * static_cast<float>((i * 37) % 200) / 200.f;
        const float y = -1.f + 2.f * static_cast<float>((i * 53) % 150) / 150.f;
        // Tilts the normal between -0.5 and 0.5 so that the lighting differs from triangle to
        // triangle. Against the light used below, the cosine term stays between about 0.81 and
        // 1.10, so no triangle falls back to ambient light alone.
        const float nx = std::sin(static_cast<float>(i)) * 0.5f;
        const LitVertex tri[3] = {{x, y, 0.5f, nx, 0, -1, 0, 0},
                                  {x + sx, y, 0.5f, nx, 0, -1, 1, 0},
                                  {x, y - sy, 0.5f, nx, 0, -1, 0, 1}};
        vertices->insert(vertices->end(), tri, tri + 3);
    }
    // Indices restart per batch so that each draw uses a base vertex, as engines do.
    for (UINT i = 0; i < kTrianglesPerDraw * 3; ++i)
        indices->push_back(static_cast<unsigned short>(i));
}

// ---- Through the device
struct DeviceScene {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* fill = nullptr;
    IDirect3DVertexBuffer9* lit = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    // Becomes true at the very end of the constructor; after an early return it stays false, and
    // the benchmarks skip instead of drawing.
    bool ok = false;

    DeviceScene() {
        // Mesa reads this when it starts up, so it is set before the device exists; programs are
        // then compiled afresh and not loaded from disk. A value already in the environment is
        // kept.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        Platform::D3D9::SetBackend(Platform::D3D9::BackendKind::OpenGL);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.Windowed = TRUE;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.BackBufferWidth = kWidth;
        p.BackBufferHeight = kHeight;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        // Present must not wait for a display refresh, or the frame rate would be capped and the
        // layer's cost hidden.
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                             D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device)))
            return;
        device->CreateTexture(kTexture, kTexture, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                              nullptr);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        const std::vector<DWORD> texels = TextureTexels();
        // Copied row by row because the locked pitch may be larger than the 1024 bytes of a texel
        // row.
        for (UINT y = 0; y < kTexture; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &texels[y * kTexture],
                        kTexture * 4);
        texture->UnlockRect(0);
        const std::vector<FillVertex> quads = FillQuads();
        Upload(quads, &fill);
        std::vector<LitVertex> vertices;
        std::vector<unsigned short> index;
        SmallTriangles(&vertices, &index);
        Upload(vertices, &lit);
        // Holds the 600 indices of a single batch; all 100 draws share them and differ in their
        // base vertex.
        device->CreateIndexBuffer(static_cast<UINT>(index.size() * 2), D3DUSAGE_WRITEONLY,
                                  D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr);
        void* data = nullptr;
        indices->Lock(0, 0, &data, 0);
        std::memcpy(data, index.data(), index.size() * 2);
        indices->Unlock();
        ok = true;
    }
    // Fills a new buffer with a byte copy, so T must be a plain struct whose layout matches the
    // format set at draw time. The buffer is created with format 0 and carries no layout of its
    // own.
    template <class T>
    void Upload(const std::vector<T>& vertices, IDirect3DVertexBuffer9** buffer) {
        const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(T));
        device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, buffer, nullptr);
        void* data = nullptr;
        (*buffer)->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), bytes);
        (*buffer)->Unlock();
    }
    // The pointers are tested because the constructor may have stopped before creating them.
    // Resources go before the device and the device before the Direct3D object; the configuration
    // chosen in the constructor is reset after all of them.
    ~DeviceScene() {
        if (indices)
            indices->Release();
        if (lit)
            lit->Release();
        if (fill)
            fill->Release();
        if (texture)
            texture->Release();
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        Platform::D3D9::ResetConfiguration();
    }

    void FillFrame() {
        // The depth clear is needed each frame: the last layer leaves 0.6 behind, and the next
        // frame's first quad at 0.9 would fail against it.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetTexture(0, texture);
        // The default alpha operation of stage 0 takes the texture's alpha alone, which is opaque
        // here. Modulating brings in the vertex alpha 0x80, so the quads really blend, about half
        // and half.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device->SetStreamSource(0, fill, 0, sizeof(FillVertex));
        for (int layer = 0; layer < kLayers; ++layer)
            device->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(layer) * 6, 2);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    void TriangleFrame() {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        // Plain OpenGL starts with culling disabled, so it is turned off here to keep both scenes
        // alike.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        // 0x20 is 32 / 255, about 0.125, the value the plain scene passes as uAmbient.
        device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
        D3DMATERIAL9 material{};
        // A white material leaves the light and ambient colours unchanged, which is why the plain
        // shader has no material term.
        material.Diffuse = material.Ambient = {1.f, 1.f, 1.f, 1.f};
        device->SetMaterial(&material);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.f, 0.9f, 0.8f, 1.f};
        light.Direction = {0.3f, 0.f, 1.f};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetTexture(0, texture);
        // No transform is set: the world, view and projection matrices keep their identity
        // defaults, so the clip-space positions pass through as they are.
        device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        device->SetStreamSource(0, lit, 0, sizeof(LitVertex));
        device->SetIndices(indices);
        // The base vertex moves on by 600 per draw: the second batch has first = 200 and its index
        // 0 fetches vertex 600.
        for (UINT first = 0; first < kTriangles; first += kTrianglesPerDraw)
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(first * 3), 0,
                                         kTrianglesPerDraw * 3, 0, kTrianglesPerDraw);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
};

// ---- Plain OpenGL
const char* kFillVertex = R"(#version 450 core
layout(location = 0) in vec4 aPosition;
layout(location = 2) in vec4 aDiffuse;
layout(location = 5) in vec2 aTex;
out vec4 vDiffuse;
out vec2 vTex;
void main() {
    gl_Position = vec4(aPosition.x / 512.0 - 1.0, 1.0 - aPosition.y / 384.0, aPosition.z, 1.0);
    vDiffuse = aDiffuse;
    vTex = aTex;
})";
// Lights per vertex, as the fixed-function pipeline does. The normal is used at its given length,
// while the light direction, which is not of unit length, is normalized. The sum is clamped before
// interpolation.
const char* kLitVertex = R"(#version 450 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 5) in vec2 aTex;
uniform mat4 uWorldViewProj;
uniform vec3 uLightDirection;
uniform vec4 uLightDiffuse;
uniform vec4 uAmbient;
out vec4 vDiffuse;
out vec2 vTex;
void main() {
    gl_Position = uWorldViewProj * vec4(aPosition, 1.0);
    float nl = max(dot(aNormal, -normalize(uLightDirection)), 0.0);
    vDiffuse = vec4(clamp(uAmbient.rgb + uLightDiffuse.rgb * nl, 0.0, 1.0), 1.0);
    vTex = aTex;
})";
// Shared by both plain programs. It multiplies alpha as well as colour, which matches the modulate
// operations of the device's texture stage.
const char* kFragment = R"(#version 450 core
in vec4 vDiffuse;
in vec2 vTex;
uniform sampler2D uSampler;
layout(location = 0) out vec4 oColor;
void main() {
    oColor = texture(uSampler, vTex) * vDiffuse;
})";

// Builds a program the caller owns. Deleting a shader right after attaching it just marks it: it
// lives on until the program that holds it is gone.
GLuint Program(const char* vertex, const char* fragment) {
    GLuint program = glCreateProgram();
    for (auto [type, text] :
         {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    return program;
}

struct PlainScene {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0, color = 0, depth = 0, texture = 0, vao = 0;
    GLuint fillBuffer = 0, litBuffer = 0, indexBuffer = 0, fillProgram = 0, litProgram = 0;
    bool ok = false;

    // Makes a context without any window or surface and draws into a framebuffer object of its
    // own. Each step that fails returns early and leaves ok false.
    PlainScene() {
        display = eglGetPlatformDisplayEXT(0x31DD /* EGL_PLATFORM_SURFACELESS_MESA */,
                                           EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) ||
            !eglBindAPI(EGL_OPENGL_API))
            return;
        // Version 4.5 is required by the shaders' #version 450 and by the calls that edit objects
        // without binding them, such as glCreateTextures.
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     4,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     5,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context == EGL_NO_CONTEXT ||
            !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
            return;
        glCreateTextures(GL_TEXTURE_2D, 1, &color);
        glTextureStorage2D(color, 1, GL_RGBA8, kWidth, kHeight);
        glCreateTextures(GL_TEXTURE_2D, 1, &depth);
        glTextureStorage2D(depth, 1, GL_DEPTH24_STENCIL8, kWidth, kHeight);
        glCreateFramebuffers(1, &framebuffer);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, color, 0);
        glNamedFramebufferTexture(framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, depth, 0);
        // Bound once for the life of the scene, since nothing else draws in this context. The
        // viewport is set by hand because there is no surface to take a size from.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        glCreateTextures(GL_TEXTURE_2D, 1, &texture);
        glTextureStorage2D(texture, 1, GL_RGBA8, kTexture, kTexture);
        const std::vector<DWORD> texels = TextureTexels();
        // This format and type read each DWORD as 0xAARRGGBB, so the same texels serve both scenes
        // without swapping red and blue.
        glTextureSubImage2D(texture, 0, 0, 0, kTexture, kTexture, GL_BGRA,
                            GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
        // Linear filters as on the device. The wrap mode stays at its default, repeat, which the
        // fill quads need for coordinates up to 4 and 3.
        glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTextureUnit(0, texture);
        // The core profile refuses to draw without a vertex array object bound.
        glCreateVertexArrays(1, &vao);
        glBindVertexArray(vao);
        const std::vector<FillVertex> quads = FillQuads();
        glCreateBuffers(1, &fillBuffer);
        glNamedBufferData(fillBuffer, static_cast<GLsizeiptr>(quads.size() * sizeof(FillVertex)),
                          quads.data(), GL_STATIC_DRAW);
        std::vector<LitVertex> vertices;
        std::vector<unsigned short> index;
        SmallTriangles(&vertices, &index);
        glCreateBuffers(1, &litBuffer);
        glNamedBufferData(litBuffer, static_cast<GLsizeiptr>(vertices.size() * sizeof(LitVertex)),
                          vertices.data(), GL_STATIC_DRAW);
        glCreateBuffers(1, &indexBuffer);
        glNamedBufferData(indexBuffer, static_cast<GLsizeiptr>(index.size() * 2), index.data(),
                          GL_STATIC_DRAW);
        fillProgram = Program(kFillVertex, kFragment);
        litProgram = Program(kLitVertex, kFragment);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // The context is released from the thread first, as a current context would not be destroyed
    // at once. Its textures, buffers and programs go with it, so they are not deleted singly.
    ~PlainScene() {
        if (context != EGL_NO_CONTEXT) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
    }
    void Current() { eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context); }

    void FillFrame() {
        // Close to the device's clear colour 0xFF203040: 32, 48 and 64 out of 255 are about 0.125,
        // 0.19 and 0.25.
        glClearColor(0.125f, 0.19f, 0.25f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(fillProgram);
        // The vertex layout is set up again every frame, so its cost is part of the measured time,
        // as the device scene's state calls are.
        glVertexArrayVertexBuffer(vao, 0, fillBuffer, 0, sizeof(FillVertex));
        glEnableVertexArrayAttrib(vao, 0);
        glVertexArrayAttribFormat(vao, 0, 4, GL_FLOAT, GL_FALSE, 0);
        glVertexArrayAttribBinding(vao, 0, 0);
        glEnableVertexArrayAttrib(vao, 2);
        // GL_BGRA as the component count reads a Direct3D colour in its byte order, and GL_TRUE
        // scales the bytes to 0..1, so alpha 0x80 arrives as about 0.5.
        glVertexArrayAttribFormat(vao, 2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 16);
        glVertexArrayAttribBinding(vao, 2, 0);
        glDisableVertexArrayAttrib(vao, 1);
        glEnableVertexArrayAttrib(vao, 5);
        glVertexArrayAttribFormat(vao, 5, 2, GL_FLOAT, GL_FALSE, 20);
        glVertexArrayAttribBinding(vao, 5, 0);
        for (int layer = 0; layer < kLayers; ++layer)
            glDrawArrays(GL_TRIANGLES, layer * 6, 6);
        // Nothing is presented here, so this wait is what ends the frame; without it the loop
        // would time little more than the submission of commands.
        glFinish();
    }

    void TriangleFrame() {
        glClearColor(0.125f, 0.19f, 0.25f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL); // Direct3D's default test
        glDisable(GL_BLEND);
        glUseProgram(litProgram);
        // The positions are already in clip space, but the shader still multiplies by a matrix, so
        // the vertex work resembles that of a transformed draw.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(glGetUniformLocation(litProgram, "uWorldViewProj"), 1, GL_FALSE,
                           identity);
        glUniform3f(glGetUniformLocation(litProgram, "uLightDirection"), 0.3f, 0.f, 1.f);
        glUniform4f(glGetUniformLocation(litProgram, "uLightDiffuse"), 1.f, 0.9f, 0.8f, 1.f);
        glUniform4f(glGetUniformLocation(litProgram, "uAmbient"), 0.125f, 0.125f, 0.125f, 1.f);
        glVertexArrayVertexBuffer(vao, 0, litBuffer, 0, sizeof(LitVertex));
        glEnableVertexArrayAttrib(vao, 0);
        glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
        glEnableVertexArrayAttrib(vao, 1);
        glVertexArrayAttribFormat(vao, 1, 3, GL_FLOAT, GL_FALSE, 12);
        glVertexArrayAttribBinding(vao, 1, 0);
        glDisableVertexArrayAttrib(vao, 2);
        glVertexArrayAttribFormat(vao, 5, 2, GL_FLOAT, GL_FALSE, 24);
        // The index buffer belongs to the vertex array's state, and the null pointer in the draws
        // below means offset 0 in it.
        glVertexArrayElementBuffer(vao, indexBuffer);
        for (UINT first = 0; first < kTriangles; first += kTrianglesPerDraw)
            glDrawElementsBaseVertex(GL_TRIANGLES, kTrianglesPerDraw * 3, GL_UNSIGNED_SHORT,
                                     nullptr, static_cast<GLint>(first * 3));
        glFinish();
    }
};

// Call it after the loop, when the iteration count is final. The rate is the total divided by the
// elapsed time: a fill frame has 4 * 1024 * 768 = 3145728 pixels, so frames of 10 ms give about
// 315 million per second.
void Report(benchmark::State& state, double perFrame, const char* unit) {
    state.counters[unit] = benchmark::Counter(perFrame * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void BM_DeviceFill(benchmark::State& state) {
    DeviceScene scene;
    if (!scene.ok) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    // One frame is drawn before timing starts, so that work done on first use does not count; the
    // other three benchmarks do the same.
    scene.FillFrame();
    for (auto _ : state)
        scene.FillFrame();
    Report(state, double(kLayers) * kWidth * kHeight, "pixels/s");
}

void BM_PlainGLFill(benchmark::State& state) {
    PlainScene scene;
    if (!scene.ok) {
        state.SkipWithError("no OpenGL");
        return;
    }
    scene.FillFrame();
    for (auto _ : state)
        scene.FillFrame();
    Report(state, double(kLayers) * kWidth * kHeight, "pixels/s");
}

void BM_DeviceLitTriangles(benchmark::State& state) {
    DeviceScene scene;
    if (!scene.ok) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    scene.TriangleFrame();
    for (auto _ : state)
        scene.TriangleFrame();
    Report(state, kTriangles, "triangles/s");
}

void BM_PlainGLLitTriangles(benchmark::State& state) {
    PlainScene scene;
    if (!scene.ok) {
        state.SkipWithError("no OpenGL");
        return;
    }
    scene.TriangleFrame();
    for (auto _ : state)
        scene.TriangleFrame();
    Report(state, kTriangles, "triangles/s");
}

// Real time is used because drawing may run on the driver's threads or the graphics card, which
// the main thread's processor time would miss. It also sets the time the rate counters are divided
// by.
BENCHMARK(BM_DeviceFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainGLFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeviceLitTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainGLLitTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
