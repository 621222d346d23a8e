// The OpenGL back end: context and framebuffer set-up, the mirrors of textures,
// surfaces and buffers, clears, presents and read-backs. Drawing and state are in
// GLDraw.cpp. Memory and OpenGL are kept coherent lazily: the core's writes mark
// a mirror dirty (uploaded before its next use), OpenGL's drawing marks surfaces
// drawn (read back before the core next reads them).
#include "Direct3D/GL/GLBackend.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace Platform::D3D9::GL {

namespace {

// Run through the registration below. The new back end has no OpenGL context until Attach gives it
// one.
std::unique_ptr<D3D9::Backend> CreateOpenGLBackend() {
    return std::make_unique<Backend>();
}

// Registers the back end when the platform library loads.
const bool g_registered = (RegisterBackend(BackendKind::OpenGL, &CreateOpenGLBackend), true);

// Null means a surface that stands alone, which is how the callers choose between a mip chain and
// a single image.
BaseTextureCore* TextureOf(ResourceBase& resource) {
    return dynamic_cast<BaseTextureCore*>(&resource);
}

// An edge of a surface's coordinates in its image's, to the nearest pixel.
LONG Edge(LONG v, UINT full, UINT image) {
    if (full == image)
        return v;
    // Adding half of full before dividing rounds to nearest: from 800 to 400, edge 101 becomes 51
    // and edge 800 becomes exactly 400. The product is taken in 64 bits so it can't overflow.
    return static_cast<LONG>((static_cast<int64_t>(v) * image + full / 2) / full);
}

// Copies a picture of `from` pixels into one of `to` pixels, each taking its
// nearest source pixel (`bytes` a pixel, rows `fromPitch` and `toPitch` apart).
void ResampleNearest(const BYTE* from, UINT fromWidth, UINT fromHeight, size_t fromPitch, BYTE* to,
                     UINT toWidth, UINT toHeight, size_t toPitch, size_t bytes) {
    for (UINT y = 0; y < toHeight; ++y) {
        // The division must come before the pitch is applied, so that a whole row is picked:
        // enlarging 2 rows to 4 reads rows 0, 0, 1, 1.
        const BYTE* row = from + static_cast<size_t>(y) * fromHeight / toHeight * fromPitch;
        BYTE* out = to + static_cast<size_t>(y) * toPitch;
        for (UINT x = 0; x < toWidth; ++x)
            std::memcpy(out + x * bytes, row + static_cast<size_t>(x) * fromWidth / toWidth * bytes,
                        bytes);
    }
}

// A side of a surface drawn at `scale`: rounded up, so no pixel is lost.
UINT ScaledSide(UINT side, UINT scale) {
    // A side of 1025 at scale 2 becomes 513, and the lower bound keeps the image at one pixel or
    // more.
    return std::max(1u, (side + scale - 1) / scale);
}

} // namespace

UINT DrawScaleFromEnvironment() {
    const char* text = std::getenv("ORVANE_DRAW_SCALE");
    // Digits alone and at most two of them, so a sign, a space or a long number falls back to full
    // size and strtoul can't overflow.
    if (!text || !*text || std::strspn(text, "0123456789") != std::strlen(text) ||
        std::strlen(text) > 2)
        return 1;
    const unsigned long scale = std::strtoul(text, nullptr, 10);
    // Values from 2 to 16 are used; 0, 1 and 17 upwards mean no scaling.
    return scale >= 2 && scale <= 16 ? static_cast<UINT>(scale) : 1;
}

LONG ImageScale::X(LONG x) const {
    return Edge(x, width, imageWidth);
}

LONG ImageScale::Y(LONG y) const {
    return Edge(y, height, imageHeight);
}

RECT ImageScale::Rect(const RECT& r) const {
    RECT m{X(r.left), Y(r.top), X(r.right), Y(r.bottom)};
    if (Identity())
        return m;
    // A rectangle that held a pixel keeps one (a line of text, a thin bar).
    if (r.right > r.left && m.right <= m.left) {
        // From 800 to 200 pixels, the column 799..800 maps to 200..200. The clamp moves it to
        // 199..200, inside the image.
        m.left = std::min(m.left, static_cast<LONG>(imageWidth) - 1);
        m.right = m.left + 1;
    }
    // The same rule for rows, applied independently, so a rectangle can be widened in one
    // direction alone.
    if (r.bottom > r.top && m.bottom <= m.top) {
        m.top = std::min(m.top, static_cast<LONG>(imageHeight) - 1);
        m.bottom = m.top + 1;
    }
    return m;
}

Backend::~Backend() {
    Detach();
}

// Makes the context current on the calling thread. The entry points that use OpenGL test this
// first and give up when it fails.
bool Backend::Current() {
    return context_ && context_->MakeCurrent();
}

HRESULT Backend::Attach(Device& device, const D3DPRESENT_PARAMETERS& params) {
    (void)g_registered;
    device_ = &device;
    D3DDEVICE_CREATION_PARAMETERS creation{};
    device.GetCreationParameters(&creation);
    // The presentation window wins, and the device's focus window stands in when none is named.
    HWND window = params.hDeviceWindow ? params.hDeviceWindow : creation.hFocusWindow;
    std::string error;
    context_ = Context::Create(window, &error);
    // Nothing has been created in OpenGL yet, so failing here leaves nothing to delete.
    if (!context_) {
        std::fprintf(stderr, "Direct3D: no OpenGL for the device: %s\n", error.c_str());
        return D3DERR_NOTAVAILABLE;
    }
    auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string("?");
    };
    description_ = "OpenGL: " + text(GL_RENDERER) + ", " + text(GL_VERSION) +
                   (context_->Windowed() ? " (window)" : " (headless)");
    // Three framebuffers keep the jobs apart: one stays bound for drawing, one is the source of
    // read-backs, blits and presents, and one is the destination of copies and alpha clears.
    // Copies thus leave the attachments of the draws alone.
    glCreateFramebuffers(1, &drawFramebuffer_);
    glCreateFramebuffers(1, &readFramebuffer_);
    glCreateFramebuffers(1, &copyFramebuffer_);
    glCreateVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glCreateBuffers(1, &streamBuffer_);
    glCreateBuffers(1, &streamIndexBuffer_);
    glGenQueries(1, &occlusionQuery_);
    // Sampler objects override the sampling state kept in the textures, so each stage has its own
    // settings whichever texture is bound to it.
    glCreateSamplers(kStages, samplers_.data());
    for (GLuint unit = 0; unit < kStages; ++unit)
        glBindSampler(unit, samplers_[unit]);
    // Direct3D's window conventions: row 0 at the top, depth 0..1, clockwise
    // triangles (as seen on screen) facing the viewer.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glFrontFace(GL_CW);
    // Uploads and read-backs pass no row length, so rows must follow one another without padding.
    // With the default alignment of 4, a 6-byte row would be taken as 8.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Lets the vertex program decide the size of points instead of a fixed state.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Flat shading takes the first vertex's colours, as Direct3D does.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Either extension offers the same sampling parameter, so one flag covers both.
    anisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                  epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    // Any interval other than immediate turns on vertical sync.
    context_->SetVsync(params.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE);
    drawScale_ = DrawScaleFromEnvironment();
    return D3D_OK;
}

HRESULT Backend::Reset(const D3DPRESENT_PARAMETERS& params) {
    // The core re-created the implicit surfaces; their mirrors follow on use.
    boundTargets_ = {};
    // Forgetting the bound surfaces makes the next BindTargets attach afresh. This comes before
    // the context test, so even a failing reset leaves no stale pointer or state flag.
    boundDepth_ = nullptr;
    statesValid_ = false;
    samplerValid_ = {};
    if (!Current())
        return D3DERR_NOTAVAILABLE;
    context_->SetVsync(params.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE);
    return D3D_OK;
}

// Also run by the destructor; a second call finds no context and does nothing to OpenGL.
void Backend::Detach() {
    ReleaseContext();
    device_ = nullptr;
}

void Backend::WindowDestroyed() {
    // SDL takes the context off the window as it destroys it; the objects
    // must go while it is still current. Headless contexts live on.
    if (context_ && context_->Windowed())
        ReleaseContext();
}

void Backend::ReleaseContext() {
    if (!context_)
        return;
    // Deleting names needs the context they belong to, or objects of another context could be hit.
    if (Current()) {
        for (auto& entry : textures_)
            glDeleteTextures(1, &entry.second.name);
        for (auto& entry : buffers_)
            glDeleteBuffers(1, &entry.second.name);
        programs_.Release();
        shaderPrograms_.Release();
        glDeleteSamplers(kStages, samplers_.data());
        glDeleteQueries(1, &occlusionQuery_);
        glDeleteBuffers(1, &streamBuffer_);
        glDeleteBuffers(1, &streamIndexBuffer_);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteFramebuffers(1, &drawFramebuffer_);
        glDeleteFramebuffers(1, &readFramebuffer_);
        glDeleteFramebuffers(1, &copyFramebuffer_);
    } else {
        // Without the context its objects are gone with it: only forget them.
        programs_.Forget();
        shaderPrograms_.Forget();
    }
    // The maps are emptied on both paths, since their names mean nothing once the context is gone.
    // The context goes last because the deletions above need it.
    textures_.clear();
    buffers_.clear();
    drawnSurfaces_.clear();
    context_.reset();
}

// ---- Mirrors -------------------------------------------------------------------------------
TextureObject& Backend::Mirror(ResourceBase& resource) {
    TextureObject& object = textures_[&resource];
    // Runs on first use only. Immutable storage fixes size, format and level count, so later calls
    // can change the contents alone.
    if (!object.name) {
        UINT width, height, levels = 1;
        D3DFORMAT format;
        object.target = GL_TEXTURE_2D;
        if (BaseTextureCore* texture = TextureOf(resource)) {
            Surface* top = texture->Level(0, 0);
            width = top->Width(), height = top->Height();
            levels = texture->Levels();
            format = texture->Format();
            if (texture->Faces() == 6)
                object.target = GL_TEXTURE_CUBE_MAP;
        } else {
            auto& surface = static_cast<Surface&>(resource);
            width = surface.Width(), height = surface.Height();
            format = surface.Format();
        }
        object.format = LookUpFormat(format);
        // A format without an OpenGL counterpart still gets RGBA8 storage, so there is a name to
        // bind, but it is never marked for upload here.
        const bool known = object.format.internal != 0;
        object.width = width, object.height = height;
        object.scaled = false;
        // Scaling is limited to images OpenGL draws into. Plain textures keep their full size, and
        // compressed ones can't be resampled pixel by pixel.
        if (drawScale_ > 1 && known && !object.format.compressed &&
            (resource.Usage() & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))) {
            const UINT w = ScaledSide(width, drawScale_), h = ScaledSide(height, drawScale_);
            // A chain of levels must still fit the smaller image.
            UINT fit = 1;
            // For 640x480 at scale 4 the image is 160x120, which allows 8 levels. A full chain of
            // 10 doesn't fit, so such a texture keeps its full size.
            for (UINT side = std::max(w, h); side > 1; side >>= 1)
                ++fit;
            if (levels <= fit)
                object.width = w, object.height = h, object.scaled = true;
        }
        glCreateTextures(object.target, 1, &object.name);
        glTextureStorage2D(object.name, static_cast<GLsizei>(levels),
                           known ? object.format.internal : GL_RGBA8,
                           static_cast<GLsizei>(object.width), static_cast<GLsizei>(object.height));
        // Limits sampling to the levels that exist.
        glTextureParameteri(object.name, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
        if (!object.format.depth) {
            // The swizzle arranges the stored channels as Direct3D reads them, so the pixels need
            // no rewriting for it.
            glTextureParameteriv(object.name, GL_TEXTURE_SWIZZLE_RGBA,
                                 object.format.swizzle.data());
        } else {
            // Sampled depth is a comparison against the coordinate's z (the
            // samplers the draws bind say the same).
            glTextureParameteri(object.name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTextureParameteri(object.name, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        // A new mirror has no contents yet, so it goes through Upload just below.
        object.dirty = known;
    }
    // Colours of a Convert::Palette texture are baked in at upload, so it is converted again when
    // the current palette is no longer the one it was made with.
    if (object.dirty || (object.format.convert == Convert::Palette &&
                         object.palette != device_->Current().currentPalette))
        Upload(resource, object);
    return object;
}

void Backend::Upload(ResourceBase& resource, TextureObject& object) {
    // Cleared before anything else: ReadBack below reaches Mirror through ImageOf, and a mirror
    // still marked dirty would start this upload again.
    object.dirty = false;
    // What memory holds replaces the texels, their alpha too.
    if (object.alphaPending) {
        object.alphaPending = false;
        glTextureParameteriv(object.name, GL_TEXTURE_SWIZZLE_RGBA, object.format.swizzle.data());
    }
    // Levels are gathered face after face, the order in which the loop below takes the index
    // apart.
    std::vector<Surface*> levels;
    if (BaseTextureCore* texture = TextureOf(resource)) {
        for (UINT face = 0; face < texture->Faces(); ++face)
            for (UINT level = 0; level < texture->Levels(); ++level)
                levels.push_back(texture->Level(face, level));
    } else {
        levels.push_back(&static_cast<Surface&>(resource));
    }
    // Levels OpenGL drew into keep what was drawn: read them back first.
    for (Surface* level : levels)
        if (drawnSurfaces_.count(level))
            ReadBack(*level);
    const TextureFormat& f = object.format;
    const UINT perFace = TextureOf(resource) ? TextureOf(resource)->Levels() : 1;
    std::vector<BYTE> converted, sampled;
    const PALETTEENTRY* palette = nullptr;
    if (f.convert == Convert::Palette || f.convert == Convert::PaletteAlpha) {
        // The palette number is remembered so that Mirror can notice a change. A palette that was
        // never set reads as 256 black entries.
        object.palette = device_->Current().currentPalette;
        auto* entries = device_->Palette(object.palette);
        static const std::array<PALETTEENTRY, 256> kBlack{};
        palette = entries ? entries->data() : kBlack.data();
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        Surface& level = *levels[i];
        // With 4 levels a face, index 9 is mip 1 of face 2.
        const GLint mip = static_cast<GLint>(i % perFace);
        const GLint face = static_cast<GLint>(i / perFace);
        // A scaled image has its own chain of sizes, halved from its smaller top level rather than
        // from the surface in memory.
        const GLsizei w = static_cast<GLsizei>(object.scaled ? std::max(1u, object.width >> mip)
                                                             : level.Width()),
                      h = static_cast<GLsizei>(object.scaled ? std::max(1u, object.height >> mip)
                                                             : level.Height());
        // Converted formats are left out because their zero bytes need not become zero pixels, and
        // compressed ones because they can't be cleared this way. The null pointer asks for zeros.
        if (level.Untouched() && f.convert == Convert::None && !f.compressed) {
            // Memory nothing wrote holds zeros (most render targets): cleared in
            // place rather than copied from pages never touched before.
            if (object.target == GL_TEXTURE_CUBE_MAP)
                glClearTexSubImage(object.name, mip, 0, 0, face, w, h, 1, f.format, f.type,
                                   nullptr);
            else
                glClearTexSubImage(object.name, mip, 0, 0, 0, w, h, 1, f.format, f.type, nullptr);
            continue;
        }
        const BYTE* data = std::as_const(level).Bits();
        size_t pitch = level.Pitch();
        if (object.scaled) {
            // Drawn smaller: the nearest pixel of memory stands for each of the image's.
            const size_t bytes = pitch / level.Width();
            sampled.resize(static_cast<size_t>(w) * h * bytes);
            ResampleNearest(data, level.Width(), level.Height(), pitch, sampled.data(),
                            static_cast<UINT>(w), static_cast<UINT>(h),
                            static_cast<size_t>(w) * bytes, bytes);
            data = sampled.data();
            pitch = static_cast<size_t>(w) * bytes;
        }
        // Conversion comes after resampling, so it handles just the pixels that are uploaded. The
        // result has 4 bytes a pixel and no row padding.
        if (f.convert != Convert::None) {
            converted.resize(static_cast<size_t>(w) * h * 4);
            for (GLsizei y = 0; y < h; ++y)
                ConvertPixels(f.convert, data + static_cast<size_t>(y) * pitch,
                              converted.data() + static_cast<size_t>(y) * w * 4, w, palette);
            data = converted.data();
        }
        // Needed by the compressed calls alone, which must be told the exact size of the data. It
        // uses the full size of the level, which fits because compressed images aren't scaled.
        const GLsizei bytes =
            static_cast<GLsizei>(SurfaceBytes(level.Format(), level.Width(), level.Height()));
        if (object.target == GL_TEXTURE_CUBE_MAP) {
            if (f.compressed)
                glCompressedTextureSubImage3D(object.name, mip, 0, 0, face, w, h, 1, f.internal,
                                              bytes, data);
            else
                glTextureSubImage3D(object.name, mip, 0, 0, face, w, h, 1, f.format, f.type, data);
        } else if (f.compressed) {
            glCompressedTextureSubImage2D(object.name, mip, 0, 0, w, h, f.internal, bytes, data);
        } else {
            glTextureSubImage2D(object.name, mip, 0, 0, w, h, f.format, f.type, data);
        }
    }
}

SurfaceImage Backend::ImageOf(Surface& surface) {
    SurfaceImage image;
    if (BaseTextureCore* texture = surface.Container()) {
        // Asking for the image also uploads memory that changed, so callers get a texture that is
        // ready for use.
        TextureObject& object = Mirror(texture->AsResource());
        image.texture = object.name;
        image.object = &object;
        // A surface doesn't say where it sits in its texture, so its face and level are found by
        // comparing pointers.
        for (UINT face = 0; face < texture->Faces(); ++face)
            for (UINT level = 0; level < texture->Levels(); ++level)
                if (texture->Level(face, level) == &surface) {
                    image.level = static_cast<GLint>(level);
                    // The six face targets are consecutive numbers, so adding the face gives the
                    // right one; callers subtract the same base to get the layer back.
                    image.target = object.target == GL_TEXTURE_CUBE_MAP
                                       ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face
                                       : GL_TEXTURE_2D;
                }
        // Level 2 of an image scaled to 160 is 40 wide, whatever the surface in memory measures.
        image.width = object.scaled ? std::max(1u, object.width >> image.level) : surface.Width();
        image.height =
            object.scaled ? std::max(1u, object.height >> image.level) : surface.Height();
        return image;
    }
    TextureObject& object = Mirror(surface);
    image.texture = object.name;
    image.object = &object;
    image.width = object.width, image.height = object.height;
    return image;
}

ImageScale Backend::ScaleOf(const Surface& surface, const SurfaceImage& image) {
    return ImageScale{surface.Width(), surface.Height(), image.width, image.height};
}

GLuint Backend::BufferOf(ResourceBase& buffer, const BYTE* data, UINT size) {
    BufferObject& object = buffers_[&buffer];
    if (!object.name)
        glCreateBuffers(1, &object.name);
    // Uploads wait until the buffer is used, so several writes between draws cost one transfer.
    // Replacing the whole store lets draws still under way keep the old one.
    if (object.dirty) {
        object.dirty = false;
        glNamedBufferData(object.name, size, data, GL_DYNAMIC_DRAW);
    }
    return object.name;
}

// Just marks the mirror and makes no OpenGL call, so no context has to be current.
void Backend::ResourceChanged(ResourceBase& resource) {
    auto buffer = buffers_.find(&resource);
    if (buffer != buffers_.end()) {
        buffer->second.dirty = true;
        return;
    }
    // Without a mirror there is nothing to mark; Mirror reads the memory when it creates one.
    auto texture = textures_.find(&resource);
    if (texture != textures_.end())
        texture->second.dirty = true;
    // The memory of the changed surface is now the truth.
    drawnSurfaces_.erase(&resource);
    // Lets the next draw record its targets again, as this surface may have been one of them.
    targetsMarked_ = false;
}

void Backend::ResourceReleased(ResourceBase& resource) {
    // Called from the resource's destructor: only its address may be used.
    drawnSurfaces_.erase(&resource);
    targetsMarked_ = false;
    // The targets are converted to the base type so that plain addresses are compared, without
    // touching the dying object.
    for (Surface*& target : boundTargets_)
        if (target && static_cast<ResourceBase*>(target) == &resource)
            target = nullptr;
    if (boundDepth_ && static_cast<ResourceBase*>(boundDepth_) == &resource)
        boundDepth_ = nullptr;
    auto texture = textures_.find(&resource);
    auto buffer = buffers_.find(&resource);
    // OpenGL is called just when a mirror exists and the context can be made current.
    if ((texture != textures_.end() || buffer != buffers_.end()) && Current()) {
        if (texture != textures_.end()) {
            // Its levels may still be attached to the framebuffer.
            boundTargets_ = {};
            boundDepth_ = nullptr;
            // Texture names are reused. If the old one stayed recorded as bound, a new texture
            // with that name would be skipped when it should be bound.
            for (GLuint& bound : boundTextures_)
                if (bound == texture->second.name)
                    bound = 0;
            glDeleteTextures(1, &texture->second.name);
        }
        if (buffer != buffers_.end()) {
            // OpenGL unbinds a deleted buffer; its name may come back for another.
            for (StreamSource& source : streamSources_)
                if (source.buffer == buffer->second.name) // the divisor stays bound
                    source.buffer = 0, source.offset = 0, source.stride = 0;
            // The index buffer needs the same care, as its name may be reused too.
            if (elementBuffer_ == buffer->second.name)
                elementBuffer_ = 0;
            glDeleteBuffers(1, &buffer->second.name);
        }
    }
    // Erased even without a context: a later resource at the same address would otherwise inherit
    // this mirror.
    if (texture != textures_.end())
        textures_.erase(texture);
    if (buffer != buffers_.end())
        buffers_.erase(buffer);
}

// ---- Targets --------------------------------------------------------------------------------
bool Backend::BindTargets() {
    // Attaching is costly, so it happens only when a target differs from the last call or its
    // mirror is missing or dirty.
    bool changed = boundDepth_ != device_->DepthStencil();
    for (UINT i = 0; i < kRenderTargets; ++i)
        changed |= boundTargets_[i] != device_->RenderTarget(i);
    // Targets the core wrote into are uploaded before drawing on them.
    for (UINT i = 0; i < kRenderTargets; ++i)
        if (Surface* target = device_->RenderTarget(i)) {
            if (!changed) {
                // Mirrors are filed under the resource that owns the storage, so a texture level
                // is looked up by its texture.
                auto it = textures_.find(target->Container() ? &target->Container()->AsResource()
                                                             : static_cast<ResourceBase*>(target));
                changed = it == textures_.end() || it->second.dirty;
            }
        }
    if (Surface* depth = device_->DepthStencil(); depth && !changed) {
        auto it = textures_.find(depth);
        changed = it == textures_.end() || it->second.dirty;
    }
    // The result says whether there is a colour target 0, without which Clear does nothing.
    if (!changed)
        return boundTargets_[0] != nullptr;
    GLenum buffers[kRenderTargets];
    for (UINT i = 0; i < kRenderTargets; ++i) {
        Surface* target = device_->RenderTarget(i);
        boundTargets_[i] = target;
        // An empty slot gets GL_NONE instead of being left out, so output i keeps going to target
        // i.
        buffers[i] = target ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (!target) {
            glNamedFramebufferTexture(drawFramebuffer_, GL_COLOR_ATTACHMENT0 + i, 0, 0);
            continue;
        }
        // This is where a changed target is uploaded, before it is drawn on.
        SurfaceImage image = ImageOf(*target);
        if (i == 0)
            targetScale_ = ScaleOf(*target, image);
        // Drawn into: its alpha is what is stored.
        SettleAlpha(image.object);
        // A cube face is attached as a layer; attaching the whole texture would make the
        // framebuffer layered over six faces.
        if (image.target == GL_TEXTURE_2D)
            glNamedFramebufferTexture(drawFramebuffer_, GL_COLOR_ATTACHMENT0 + i, image.texture,
                                      image.level);
        else
            glNamedFramebufferTextureLayer(
                drawFramebuffer_, GL_COLOR_ATTACHMENT0 + i, image.texture, image.level,
                static_cast<GLint>(image.target - GL_TEXTURE_CUBE_MAP_POSITIVE_X));
    }
    glNamedFramebufferDrawBuffers(drawFramebuffer_, kRenderTargets, buffers);
    boundDepth_ = device_->DepthStencil();
    // Both depth and stencil are detached first. A new surface with depth alone would otherwise
    // leave the old stencil attached.
    glNamedFramebufferTexture(drawFramebuffer_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    if (boundDepth_) {
        SurfaceImage image = ImageOf(*boundDepth_);
        glNamedFramebufferTexture(drawFramebuffer_,
                                  image.object->format.stencil ? GL_DEPTH_STENCIL_ATTACHMENT
                                                               : GL_DEPTH_ATTACHMENT,
                                  image.texture, image.level);
    }
    // The new targets haven't been recorded as drawn yet.
    targetsMarked_ = false;
    statesValid_ = false;  // depth-less targets change how depth state applies
    scissorValid_ = false; // the target's scale maps the scissor
    return boundTargets_[0] != nullptr;
}

void Backend::MarkTargetsDrawn() {
    // The flag saves the map updates for further draws into the same targets. Whatever takes a
    // surface out of the map must clear it, or later drawing would never be read back.
    if (targetsMarked_)
        return;
    targetsMarked_ = true;
    for (Surface* target : boundTargets_)
        if (target)
            drawnSurfaces_[target] = target;
    if (boundDepth_)
        drawnSurfaces_[boundDepth_] = boundDepth_;
}

// Does the alpha clear that StretchRect put off, before the stored alpha is read or drawn on.
void Backend::SettleAlpha(TextureObject* object) {
    if (!object || !object->alphaPending)
        return;
    object->alphaPending = false;
    // Level 0 is enough, because alpha is left pending on single-level textures alone.
    glNamedFramebufferTexture(copyFramebuffer_, GL_COLOR_ATTACHMENT0, object->name, 0);
    glNamedFramebufferDrawBuffer(copyFramebuffer_, GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFramebuffer_);
    glDisable(GL_SCISSOR_TEST);
    // Colour is masked off, so the clear writes alpha 1 and keeps the copied picture.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    const GLfloat opaque[4] = {0, 0, 0, 1};
    glClearBufferfv(GL_COLOR, 0, opaque);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    // With real ones stored, sampling can go back to the texture's own alpha instead of the
    // constant.
    glTextureParameteriv(object->name, GL_TEXTURE_SWIZZLE_RGBA, object->format.swizzle.data());
    // The clear changed mask and scissor behind the cached state, so the next draw has to set them
    // again.
    statesValid_ = false;
    scissorValid_ = false;
}

void Backend::ReadBack(Surface& surface) {
    // Removed before ImageOf, which may upload: Upload reads back the levels still listed here,
    // and this one would call itself.
    drawnSurfaces_.erase(&surface);
    targetsMarked_ = false;
    SurfaceImage image = ImageOf(surface);
    SettleAlpha(image.object);
    const TextureFormat& f = image.object->format;
    // Other formats are stored differently in OpenGL than in memory, so they are not read back and
    // memory keeps what it had.
    if (!f.internal || f.compressed || f.convert != Convert::None)
        return;
    const GLenum attachment = f.depth
                                  ? (f.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT)
                                  : GL_COLOR_ATTACHMENT0;
    // This framebuffer is shared by several jobs, so what the last one attached is removed before
    // the new image goes in.
    glNamedFramebufferTexture(readFramebuffer_, GL_COLOR_ATTACHMENT0, 0, 0);
    glNamedFramebufferTexture(readFramebuffer_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    if (image.target == GL_TEXTURE_2D)
        glNamedFramebufferTexture(readFramebuffer_, attachment, image.texture, image.level);
    else
        glNamedFramebufferTextureLayer(
            readFramebuffer_, attachment, image.texture, image.level,
            static_cast<GLint>(image.target - GL_TEXTURE_CUBE_MAP_POSITIVE_X));
    // A depth read has no colour source, and naming an absent one could make the framebuffer
    // incomplete.
    glNamedFramebufferReadBuffer(readFramebuffer_, f.depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    if (!image.object->scaled) {
        // Written straight into the surface's memory, which works because rows are packed without
        // padding on both sides.
        glReadPixels(0, 0, static_cast<GLsizei>(surface.Width()),
                     static_cast<GLsizei>(surface.Height()), f.format, f.type, surface.Bits());
        return;
    }
    // Drawn smaller: each pixel of memory takes its image pixel's value, so
    // whoever reads the surface sees its full size.
    const size_t bytes = surface.Pitch() / surface.Width();
    const UINT w = image.width, h = image.height;
    // The small image is read whole and then enlarged: at scale 2, a 640x480 surface reads 320x240
    // pixels and each fills a 2x2 square.
    std::vector<BYTE> small(static_cast<size_t>(w) * h * bytes);
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), f.format, f.type,
                 small.data());
    ResampleNearest(small.data(), w, h, static_cast<size_t>(w) * bytes, surface.Bits(),
                    surface.Width(), surface.Height(), surface.Pitch(), bytes);
}

// Called by Surface::LockRect. A surface not drawn into since its last read-back costs just the
// lookup.
void Backend::SynchronizeSurface(Surface& surface) {
    if (drawnSurfaces_.count(&surface) && Current())
        ReadBack(surface);
}

bool Backend::StretchRect(Surface& source, const RECT& from, Surface& dest, const RECT& to,
                          D3DTEXTUREFILTERTYPE filter) {
    // False means that nothing was copied, here and for the formats refused below.
    if (!Current())
        return false;
    // Both mirrors current first: memory the core wrote is uploaded.
    SurfaceImage src = ImageOf(source);
    SurfaceImage dst = ImageOf(dest);
    const TextureFormat &sf = src.object->format, &df = dst.object->format;
    // A blit moves colour between plain 2D images. Depth, compressed and converted formats and
    // cube faces are refused before any state is changed.
    if (!sf.internal || !df.internal || sf.depth || df.depth || sf.compressed || df.compressed ||
        sf.convert != Convert::None || df.convert != Convert::None || src.target != GL_TEXTURE_2D ||
        dst.target != GL_TEXTURE_2D)
        return false;
    // The copy into the alpha form of a whole single-level texture not bound
    // for drawing leaves its alpha pending (a target is settled when it is
    // attached); any other copy needs the stored alpha.
    BaseTextureCore* container = dest.Container();
    const bool opaque = StretchAddsAlpha(source.Format(), dest.Format());
    const bool bound =
        std::find(boundTargets_.begin(), boundTargets_.end(), &dest) != boundTargets_.end();
    // The copy must cover the whole texture because the pending state forces alpha to one for
    // every texel, including any that weren't copied.
    const bool pending = opaque && !bound && container && container->Levels() == 1 &&
                         to.left == 0 && to.top == 0 &&
                         to.right == static_cast<LONG>(dest.Width()) &&
                         to.bottom == static_cast<LONG>(dest.Height());
    // The source's alpha may be copied along, so it has to be really stored.
    SettleAlpha(src.object);
    if (!pending)
        SettleAlpha(dst.object);
    glNamedFramebufferTexture(readFramebuffer_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    glNamedFramebufferTexture(readFramebuffer_, GL_COLOR_ATTACHMENT0, src.texture, src.level);
    glNamedFramebufferReadBuffer(readFramebuffer_, GL_COLOR_ATTACHMENT0);
    glNamedFramebufferTexture(copyFramebuffer_, GL_COLOR_ATTACHMENT0, dst.texture, dst.level);
    glNamedFramebufferDrawBuffer(copyFramebuffer_, GL_COLOR_ATTACHMENT0);
    // Texture rows are the surfaces' rows (row 0 on top): no flip.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Each rectangle is mapped with its own scale, as source and destination may be drawn at
    // different sizes.
    const RECT f = ScaleOf(source, src).Rect(from), t = ScaleOf(dest, dst).Rect(to);
    glBlitNamedFramebuffer(readFramebuffer_, copyFramebuffer_, f.left, f.top, f.right, f.bottom,
                           t.left, t.top, t.right, t.bottom, GL_COLOR_BUFFER_BIT,
                           filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    // Both layouts are stored with alpha: a copy into the alpha form is opaque,
    // at once or when the stored alpha is next needed (a full-screen clear
    // of the alpha alone costs a software renderer a pass over the screen).
    if (pending) {
        dst.object->alphaPending = true;
        std::array<GLint, 4> swizzle = dst.object->format.swizzle;
        // Until the clear is done, sampling returns alpha 1 whatever is stored.
        swizzle[3] = GL_ONE;
        glTextureParameteriv(dst.texture, GL_TEXTURE_SWIZZLE_RGBA, swizzle.data());
    } else if (opaque) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFramebuffer_);
        // The clear is held to the copied rectangle, so alpha outside it survives.
        glEnable(GL_SCISSOR_TEST);
        glScissor(t.left, t.top, t.right - t.left, t.bottom - t.top);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        const GLfloat opaque[4] = {0, 0, 0, 1};
        glClearBufferfv(GL_COLOR, 0, opaque);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    }
    // The draws set their own colour mask and scissor again.
    statesValid_ = false;
    scissorValid_ = false;
    // The destination's newest pixels are now in OpenGL, so a later lock has to read them back.
    drawnSurfaces_[&dest] = &dest;
    targetsMarked_ = false;
    return true;
}

// ---- Clear and present ------------------------------------------------------------------------
void Backend::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                    DWORD stencil) {
    // BindTargets also brings the mirrors up to date, so areas outside the rectangles keep what
    // memory last held.
    if (!Current() || !BindTargets())
        return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    statesValid_ = false;
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour is packed as alpha, red, green, blue from the top byte: 0x80FF0000 clears to
        // red 1, green and blue 0, and alpha 128/255.
        glClearColor(static_cast<float>((color >> 16) & 255) / 255.f,
                     static_cast<float>((color >> 8) & 255) / 255.f,
                     static_cast<float>(color & 255) / 255.f,
                     static_cast<float>(color >> 24) / 255.f);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        bits |= GL_DEPTH_BUFFER_BIT;
        // OpenGL clears obey the write masks, so a mask left off by an earlier draw would suppress
        // the clear. The same goes for the colour and stencil masks here.
        glDepthMask(GL_TRUE);
        glClearDepthf(z);
    }
    if (flags & D3DCLEAR_STENCIL) {
        bits |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFFFFFFFFu);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
    }
    const DeviceStateBlock& s = device_->Current();
    const bool scissor = s.renderStates[D3DRS_SCISSORTESTENABLE] != 0;
    Surface* target = boundTargets_[0];
    scissorValid_ = false;
    for (DWORD i = 0; i < count; ++i) {
        LONG x1 = rects[i].x1, y1 = rects[i].y1, x2 = rects[i].x2, y2 = rects[i].y2;
        if (scissor) {
            // Narrowed to the overlap with the scissor while still in surface coordinates: 0..100
            // against 50..200 leaves 50..100, and no overlap skips the rectangle.
            x1 = std::max(x1, s.scissor.left), y1 = std::max(y1, s.scissor.top);
            x2 = std::min(x2, s.scissor.right), y2 = std::min(y2, s.scissor.bottom);
        }
        if (x1 >= x2 || y1 >= y2)
            continue;
        // A whole-target clear goes without the scissor: drivers clear faster so.
        const bool whole = x1 == 0 && y1 == 0 && x2 == static_cast<LONG>(target->Width()) &&
                           y2 == static_cast<LONG>(target->Height());
        if (whole) {
            glDisable(GL_SCISSOR_TEST);
        } else {
            // Scaled only now, so the overlap is exact and a thin rectangle still clears a pixel.
            const RECT r = targetScale_.Rect(RECT{x1, y1, x2, y2});
            glEnable(GL_SCISSOR_TEST);
            glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        glClear(bits);
    }
    MarkTargetsDrawn();
}

HRESULT Backend::Present(const RECT* source, const RECT* dest, HWND) {
    if (!Current())
        return D3DERR_DEVICELOST;
    Surface* back = device_->BackBuffer(0);
    // Without a window there is nothing to show, so the frame is just completed and reported as
    // presented.
    if (!context_->Windowed() || !back) {
        glFinish();
        return D3D_OK;
    }
    SurfaceImage image = ImageOf(*back);
    int width = 0, height = 0;
    context_->DrawableSize(&width, &height);
    const RECT from = ScaleOf(*back, image)
                          .Rect(source ? *source
                                       : RECT{0, 0, static_cast<LONG>(back->Width()),
                                              static_cast<LONG>(back->Height())});
    // The destination is in window pixels, so it isn't mapped by the draw scale as the source is.
    RECT to = dest ? *dest : RECT{0, 0, width, height};
    glNamedFramebufferTexture(readFramebuffer_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    glNamedFramebufferTexture(readFramebuffer_, GL_COLOR_ATTACHMENT0, image.texture, 0);
    glNamedFramebufferReadBuffer(readFramebuffer_, GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    statesValid_ = false;
    scissorValid_ = false;
    // The window's rows run bottom-up: the blit turns the picture over.
    const bool scaled = from.right - from.left != to.right - to.left ||
                        from.bottom - from.top != to.bottom - to.top;
    // Top and bottom are measured from the lower edge: in a window 600 high, 0..600 becomes
    // 600..0, and the reversed order does the flip. Filtering is used when sizes differ, so an
    // equal-sized picture stays sharp.
    glBlitFramebuffer(from.left, from.top, from.right, from.bottom, to.left, height - to.top,
                      to.right, height - to.bottom, GL_COLOR_BUFFER_BIT,
                      scaled ? GL_LINEAR : GL_NEAREST);
    context_->Swap();
    // Restored because drawing expects its own framebuffer to stay bound between calls.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    return D3D_OK;
}

// ---- Occlusion queries --------------------------------------------------------------------------
void Backend::OcclusionBegin() {
    if (!Current())
        return;
    // OpenGL allows one active query of this kind, so one begun and never ended is closed first
    // and its count dropped.
    if (occlusionActive_)
        glEndQuery(GL_SAMPLES_PASSED);
    glBeginQuery(GL_SAMPLES_PASSED, occlusionQuery_);
    occlusionActive_ = true;
}

DWORD Backend::OcclusionPixels() {
    // An end without a beginning counts nothing and must not reach glEndQuery, which would be an
    // error.
    if (!occlusionActive_ || !Current())
        return 0;
    glEndQuery(GL_SAMPLES_PASSED);
    occlusionActive_ = false;
    // The answer normally comes within a frame; a driver that never gives it
    // must not hang the program. Past the bound the query counts every pixel
    // of the target as passed, so nothing is hidden by mistake.
    glFlush();
    // Availability is polled because asking for the result itself would block without limit. The
    // flush above makes sure the commands are on their way.
    GLuint available = 0;
    const auto deadline = std::chrono::steady_clock::now() + kOcclusionWait;
    for (;;) {
        glGetQueryObjectuiv(occlusionQuery_, GL_QUERY_RESULT_AVAILABLE, &available);
        if (available || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!available) {
        ++occlusionTimeouts_;
        const Surface* target = boundTargets_[0];
        return target ? target->Width() * target->Height() : 0;
    }
    GLuint samples = 0;
    glGetQueryObjectuiv(occlusionQuery_, GL_QUERY_RESULT, &samples);
    if (targetScale_.Identity())
        return samples;
    // Counted in the smaller image: answered in the target's pixels.
    const ImageScale& t = targetScale_;
    // An 800x600 target drawn at 400x300 turns 1000 samples into 4000. The product is formed in 64
    // bits and divided last, which keeps precision.
    return static_cast<DWORD>(static_cast<uint64_t>(samples) * t.width * t.height /
                              (static_cast<uint64_t>(t.imageWidth) * t.imageHeight));
}

// Blocks until OpenGL has completed its work; Query::GetData relies on this for a flushed event.
void Backend::Finish() {
    if (Current())
        glFinish();
}

size_t ProgramCompiles(IDirect3DDevice9* device) {
    // Both casts may fail, for a device of another kind or another back end, and the answer is
    // then 0.
    auto* core = dynamic_cast<Device*>(device);
    if (!core)
        return 0;
    auto* backend = dynamic_cast<Backend*>(&core->GetBackendImpl());
    return backend ? backend->ProgramCompiles() : 0;
}

} // namespace Platform::D3D9::GL
