// The OpenGL back end of the Direct3D 9 device. The core keeps every state and
// the memory of every resource; this back end mirrors resources into OpenGL
// objects (uploading what changed before it is used), renders every target into
// framebuffer objects with Direct3D's conventions (upper-left origin, depth 0..1,
// half-pixel centres, clockwise front faces) and reads drawn surfaces back into
// their memory when the core needs them.
#pragma once

#include "Direct3D/D3D9Core.h"
#include "Direct3D/GL/GLContext.h"
#include "Direct3D/GL/GLFormats.h"
#include "Direct3D/GL/GLPipeline.h"
#include "Direct3D/GL/GLShaderProgram.h"

#include <epoxy/gl.h>

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

namespace Platform::D3D9::GL {

// The OpenGL texture mirroring one texture, or one surface of its own.
struct TextureObject {
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    TextureFormat format;
    bool dirty = true; // memory newer than OpenGL
    // Its stored alpha is not yet opaque, which a copy from a surface
    // without alpha asks: it reads opaque through the swizzle meanwhile.
    bool alphaPending = false;
    UINT palette = ~0u; // palette the texels were converted with
    // The top level's size in OpenGL: the resource's, or smaller when it is
    // drawn at the drawing scale (see Backend::DrawScale).
    UINT width = 0, height = 0;
    bool scaled = false;
};

struct BufferObject {
    GLuint name = 0;
    bool dirty = true;
};

// Where a surface lives in OpenGL.
struct SurfaceImage {
    GLuint texture = 0;
    GLenum target = GL_TEXTURE_2D; // a cube face for cube levels
    GLint level = 0;
    TextureObject* object = nullptr;
    UINT width = 0, height = 0; // the level's size in OpenGL
};

// How a surface's coordinates reach its image in OpenGL: the same, or scaled
// down when the surface is drawn at the drawing scale. Edges are rounded to
// the nearest image pixel; a rectangle that held a pixel keeps one.
struct ImageScale {
    UINT width = 1, height = 1;           // the surface's
    UINT imageWidth = 1, imageHeight = 1; // its image's
    bool Identity() const { return width == imageWidth && height == imageHeight; }
    LONG X(LONG x) const;
    LONG Y(LONG y) const;
    RECT Rect(const RECT& r) const;
};

// The drawing scale named by ORVANE_DRAW_SCALE (a whole number 2..16: the
// side of the images drawn into is that many times smaller), else 1.
UINT DrawScaleFromEnvironment();

class Backend final : public D3D9::Backend {
public:
    Backend() = default;
    ~Backend() override;

    HRESULT Attach(Device& device, const D3DPRESENT_PARAMETERS& params) override;
    HRESULT Reset(const D3DPRESENT_PARAMETERS& params) override;
    void Detach() override;
    void WindowDestroyed() override;
    std::string Description() const override { return description_; }
    void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
               DWORD stencil) override;
    void Draw(const DrawCall& call) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND window) override;
    void ResourceChanged(ResourceBase& resource) override;
    void ResourceReleased(ResourceBase& resource) override;
    void SynchronizeSurface(Surface& surface) override;
    bool StretchRect(Surface& source, const RECT& from, Surface& dest, const RECT& to,
                     D3DTEXTUREFILTERTYPE filter) override;
    void OcclusionBegin() override;
    DWORD OcclusionPixels() override;
    void Finish() override;

private:
    bool Current();
    // Deletes every OpenGL object (when the context can be made current) and
    // the context; afterwards nothing is drawn.
    void ReleaseContext();
    TextureObject& Mirror(ResourceBase& resource); // created and uploaded as needed
    void Upload(ResourceBase& resource, TextureObject& object);
    SurfaceImage ImageOf(Surface& surface);
    static ImageScale ScaleOf(const Surface& surface, const SurfaceImage& image);
    void ReadBack(Surface& surface);
    // Makes a pending opaque alpha the stored one (see TextureObject).
    void SettleAlpha(TextureObject* object);
    // Attaches the device's render targets and depth-stencil surface.
    bool BindTargets();
    void MarkTargetsDrawn();
    GLuint BufferOf(ResourceBase& buffer, const BYTE* data, UINT size);

    // Drawing (GLDraw.cpp)
    void ApplyRasterState(bool pretransformed);
    void ApplyViewport(bool pretransformed);
    bool SetUpVertices(const DrawCall& call, PipelineKey& key, GLint* firstVertex);
    void BindTextures(const PipelineKey& key);
    void ApplySampler(UINT stage, const StageKey& key);
    void SetUniforms(Program& program, const PipelineKey& key);
    // Draws with the device's vertex and pixel shaders (GLShaderProgram.h);
    // false when the pair has no program.
    bool DrawWithShaders(const DrawCall& call, GLint firstVertex);
    // Draws with the one shader set and a fixed-function stand-in for the
    // other stage, made from `key` (BuildKey's, adjusted here).
    bool DrawWithOneShader(const DrawCall& call, PipelineKey& key, GLint firstVertex);
    void BindShaderTextures(const ShaderProgram& program);
    void Submit(const DrawCall& call, GLint firstVertex);

    Device* device_ = nullptr;
    std::unique_ptr<Context> context_;
    std::string description_ = "OpenGL";
    GLuint drawFramebuffer_ = 0, readFramebuffer_ = 0, vertexArray_ = 0;
    GLuint copyFramebuffer_ = 0; // StretchRect's destination
    GLuint streamBuffer_ = 0, streamIndexBuffer_ = 0;
    GLuint occlusionQuery_ = 0;
    bool occlusionActive_ = false;
    std::unordered_map<const ResourceBase*, TextureObject> textures_;
    std::unordered_map<const ResourceBase*, BufferObject> buffers_;
    // Surfaces OpenGL drew into since their memory was last read back.
    std::unordered_map<const ResourceBase*, Surface*> drawnSurfaces_;
    std::array<Surface*, kRenderTargets> boundTargets_{};
    Surface* boundDepth_ = nullptr;
    ImageScale targetScale_; // of the bound render target 0
    bool targetsMarked_ = false;
    // Render targets and depth-stencil surfaces (the back buffer too) are
    // drawn this many times smaller on each side; the device and everything
    // read back keep their full size (read-backs are scaled up). 1: as given.
    UINT drawScale_ = 1;
    ProgramCache programs_;
    ShaderPrograms shaderPrograms_;
    std::array<GLuint, kStages> samplers_{};
    std::array<std::array<DWORD, kSamplerStateCount>, kStages> samplerStates_{};
    std::array<bool, kStages> samplerValid_{};
    std::array<uint8_t, kStages> samplerVariants_{}; // depth comparison, border in the program
    std::array<DWORD, kRenderStateCount> appliedStates_{};
    bool statesValid_ = false;
    bool appliedPretransformed_ = false;
    bool appliedNoDepth_ = false;
    D3DVIEWPORT9 appliedViewport_{};
    GLuint boundProgram_ = 0;
    std::array<GLuint, kStages> boundTextures_{};
    std::array<uint32_t, kAttributeCount> attributeFormats_{}; // 0: disabled
    // What the vertex array and the viewport last received (needless calls
    // make the driver re-validate).
    struct StreamSource {
        GLuint buffer = 0;
        GLintptr offset = 0;
        GLsizei stride = 0;
        GLuint divisor = 0; // 1 for a stream of instance data
    };
    std::array<StreamSource, kStreams> streamSources_{};
    GLuint elementBuffer_ = 0;
    bool anisotropy_ = false; // GL_EXT_texture_filter_anisotropic
    float depthRange_[2] = {-1.f, -1.f};
    bool scissorValid_ = false; // false after clears and presents, which set their own
    bool scissorApplied_ = false;
    RECT scissorRect_{};
    void BindElements(GLuint buffer);

public:
    // How long an occlusion query's answer is waited for.
    static constexpr std::chrono::milliseconds kOcclusionWait{2000};
    size_t ProgramCompiles() const { return programs_.Compiles(); }
    UINT ProgramFailures() const override { return static_cast<UINT>(programs_.Failures()); }
    // For tests: the program cache (context current through the device).
    ProgramCache& Programs() { return programs_; }
    UINT OcclusionTimeouts() const { return occlusionTimeouts_; }
    UINT DrawScale() const { return drawScale_; }

private:
    UINT occlusionTimeouts_ = 0;
};

// The program compilations of the OpenGL back end of `device` (0 for others).
size_t ProgramCompiles(IDirect3DDevice9* device);

} // namespace Platform::D3D9::GL
