// ID3DXFont: glyphs rendered by the face are packed into glyph pages (managed
// A8R8G8B8 textures of the device: white, coverage in alpha) and drawn as
// screen-space quads modulated by the text colour. DrawTextA saves each device
// state it sets and puts it back, so callers that cache device state (the
// engine does) stay right.
#include "D3DX/Font/D3DX9Font.h"

#include "D3DX/Font/D3DX9FontInternal.h"
#include "System/Win32.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

namespace Platform::D3DXFont {

namespace {

// The field order must match kTextFvf: transformed position with rhw, then diffuse colour, then
// one texture coordinate pair. That makes 28 bytes, and DrawPrimitiveUP gets sizeof(TextVertex) as
// its stride, so a field added here without an FVF change would shift what the device reads.
struct TextVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
// XYZRHW marks positions as already in screen space, so the device applies no world, view or
// projection transform to the text.
constexpr DWORD kTextFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Glyphs stand this far apart on a page so that no sample reaches a neighbour.
constexpr int kPadding = 1;

// The device states DrawTextA sets, saved before and put back after drawing.
constexpr D3DRENDERSTATETYPE kRenderStates[] = {
    D3DRS_ZENABLE,   D3DRS_ZWRITEENABLE,   D3DRS_ALPHABLENDENABLE,        D3DRS_SRCBLEND,
    D3DRS_DESTBLEND, D3DRS_BLENDOP,        D3DRS_ALPHATESTENABLE,         D3DRS_CULLMODE,
    D3DRS_FILLMODE,  D3DRS_FOGENABLE,      D3DRS_STENCILENABLE,           D3DRS_COLORWRITEENABLE,
    D3DRS_LIGHTING,  D3DRS_SPECULARENABLE, D3DRS_SEPARATEALPHABLENDENABLE};
struct StageState {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
};
// SavedState walks this table both to read and to restore, so a stage state newly set in DrawRuns
// has to be added here too. Stage 1 is listed because DrawRuns disables it to end the texture
// cascade after stage 0.
constexpr StageState kStageStates[] = {{0, D3DTSS_COLOROP},       {0, D3DTSS_COLORARG1},
                                       {0, D3DTSS_COLORARG2},     {0, D3DTSS_ALPHAOP},
                                       {0, D3DTSS_ALPHAARG1},     {0, D3DTSS_ALPHAARG2},
                                       {0, D3DTSS_TEXCOORDINDEX}, {0, D3DTSS_TEXTURETRANSFORMFLAGS},
                                       {1, D3DTSS_COLOROP},       {1, D3DTSS_ALPHAOP}};
// These belong to sampler 0, the only one the text uses; SavedState passes that sampler number
// itself.
constexpr D3DSAMPLERSTATETYPE kSamplerStates[] = {
    D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER, D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV};

// Scope guard for DrawRuns: the constructor reads the device state and the destructor writes it
// back, so the state returns on whichever path leaves the scope.
class SavedState {
public:
    explicit SavedState(IDirect3DDevice9* device) : device_(device) {
        for (std::size_t i = 0; i < std::size(kRenderStates); ++i)
            device->GetRenderState(kRenderStates[i], &render_[i]);
        for (std::size_t i = 0; i < std::size(kStageStates); ++i)
            device->GetTextureStageState(kStageStates[i].stage, kStageStates[i].type, &stage_[i]);
        for (std::size_t i = 0; i < std::size(kSamplerStates); ++i)
            device->GetSamplerState(0, kSamplerStates[i], &sampler_[i]);
        // The Get calls for the texture, declaration, shaders and stream add a reference to what
        // they return, which the destructor has to release.
        device->GetTexture(0, &texture_);
        device->GetFVF(&fvf_);
        device->GetVertexDeclaration(&declaration_);
        device->GetVertexShader(&vertexShader_);
        device->GetPixelShader(&pixelShader_);
        // Stream 0 is saved although DrawRuns never sets it: DrawPrimitiveUP leaves the stream 0
        // source null, and a caller that still counts on its vertex buffer would draw nothing.
        device->GetStreamSource(0, &stream_, &streamOffset_, &streamStride_);
    }
    ~SavedState() {
        for (std::size_t i = 0; i < std::size(kRenderStates); ++i)
            device_->SetRenderState(kRenderStates[i], render_[i]);
        for (std::size_t i = 0; i < std::size(kStageStates); ++i)
            device_->SetTextureStageState(kStageStates[i].stage, kStageStates[i].type, stage_[i]);
        for (std::size_t i = 0; i < std::size(kSamplerStates); ++i)
            device_->SetSamplerState(0, kSamplerStates[i], sampler_[i]);
        device_->SetTexture(0, texture_);
        // A declaration and an FVF replace each other: the one that was set wins.
        if (declaration_)
            device_->SetVertexDeclaration(declaration_);
        else
            device_->SetFVF(fvf_);
        device_->SetVertexShader(vertexShader_);
        device_->SetPixelShader(pixelShader_);
        device_->SetStreamSource(0, stream_, streamOffset_, streamStride_);
        // Released only after the objects are bound again, so the saved references keep them alive
        // until the device holds them once more. Those that were not bound are null and are
        // skipped.
        for (IUnknown* held :
             {static_cast<IUnknown*>(texture_), static_cast<IUnknown*>(declaration_),
              static_cast<IUnknown*>(vertexShader_), static_cast<IUnknown*>(pixelShader_),
              static_cast<IUnknown*>(stream_)})
            if (held)
                held->Release();
    }
    // A copy would restore the state twice and release the same references twice.
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    // Held without a reference of its own, since the guard lives no longer than one DrawRuns call.
    IDirect3DDevice9* device_;
    DWORD render_[std::size(kRenderStates)]{};
    DWORD stage_[std::size(kStageStates)]{};
    DWORD sampler_[std::size(kSamplerStates)]{};
    IDirect3DBaseTexture9* texture_ = nullptr;
    DWORD fvf_ = 0;
    IDirect3DVertexDeclaration9* declaration_ = nullptr;
    IDirect3DVertexShader9* vertexShader_ = nullptr;
    IDirect3DPixelShader9* pixelShader_ = nullptr;
    IDirect3DVertexBuffer9* stream_ = nullptr;
    UINT streamOffset_ = 0, streamStride_ = 0;
};

// Glyph quads of one page, in drawing order.
struct TextRun {
    // No reference is taken by the struct itself. Runs built in Font::Draw borrow the font's page,
    // while Sprite::Queue adds a reference and Sprite::Clear drops it.
    IDirect3DTexture9* page = nullptr;
    std::vector<TextVertex> vertices;
};

// Draws the runs in order with the text's own states, then puts back every
// device state it set.
bool DrawRuns(IDirect3DDevice9* device, const std::vector<TextRun>& runs) {
    // Returns before the state is saved, so an empty flush costs no device calls and counts as
    // success.
    if (runs.empty())
        return true;
    // Must come before the first Set call below, or the text's own values would be saved as the
    // caller's.
    SavedState saved(device);
    // Depth testing and depth writes are both off: text covers what was drawn before it and leaves
    // the depth buffer unchanged.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Ordinary alpha blending: a pixel with alpha 0.25 takes a quarter of the text colour and
    // three quarters of what is already in the target.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // With separate alpha blending off, the alpha channel uses the same factors as the colour,
    // whatever the caller had set for it.
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    // Texture times diffuse: page texels are white, so the colour result is the text colour, and
    // alpha is coverage times the text's alpha. Coverage 128 with text alpha 255 gives about 128;
    // with text alpha 128 it gives about 64.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Quads are placed so that one texel falls on one pixel, so point sampling copies the coverage
    // exactly and filtering could only blur it.
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // Without shaders the fixed-function pipeline runs, which is what makes the stage states above
    // take effect.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetFVF(kTextFvf);
    // A failed batch is remembered but does not stop the loop, so the remaining batches and runs
    // are still tried.
    bool drawn = true;
    for (const TextRun& run : runs) {
        if (run.vertices.empty())
            continue;
        device->SetTexture(0, run.page);
        // Drawn in batches the device's primitive limit always takes.
        const std::vector<TextVertex>& vertices = run.vertices;
        // Six vertices make one glyph quad, so a batch boundary never cuts a quad or a triangle.
        // 5000 glyphs are 30000 vertices: one batch of 24576 (8192 triangles), then one of 5424
        // (1808 triangles).
        constexpr std::size_t kChunk = 6 * 4096;
        for (std::size_t at = 0; at < vertices.size(); at += kChunk) {
            const std::size_t n = std::min(kChunk, vertices.size() - at);
            if (FAILED(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(n / 3),
                                               &vertices[at], sizeof(TextVertex))))
                drawn = false;
        }
    }
    return drawn;
}

// Text queued between Begin and End; each queued page is held until drawn.
class Sprite final : public ID3DXSprite {
public:
    // The sprite keeps its device alive until its destructor; the reference count starts at 1,
    // which belongs to the creator.
    explicit Sprite(IDirect3DDevice9* device) : device_(device) { device_->AddRef(); }
    ~Sprite() override {
        // Text still queued here is dropped undrawn. The pages are released before the device.
        Clear();
        device_->Release();
    }

    HRESULT QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (!left)
            delete this;
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device)
            return D3DERR_INVALIDCALL;
        // The caller gets its own reference and has to release it.
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }
    // The flags are ignored; DrawRuns sets the same states for every batch.
    HRESULT Begin(DWORD) override {
        if (begun_)
            return D3DERR_INVALIDCALL;
        begun_ = true;
        return D3D_OK;
    }
    HRESULT Flush() override {
        if (!begun_)
            return D3DERR_INVALIDCALL;
        const bool drawn = DrawRuns(device_, runs_);
        // The queue is emptied even when drawing failed, so the same quads are not drawn again by
        // the next Flush. The sprite stays between Begin and End.
        Clear();
        return drawn ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT End() override {
        if (!begun_)
            return D3DERR_INVALIDCALL;
        const HRESULT result = Flush();
        // Cleared after Flush, which refuses to run when begun_ is false. A drawing failure still
        // ends the batch, so Begin can be called again.
        begun_ = false;
        return result;
    }
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

    bool Begun() const { return begun_; }
    // Quads of the page after the last queued one go into its run.
    void Queue(IDirect3DTexture9* page, const std::vector<TextVertex>& vertices) {
        if (vertices.empty())
            return;
        // Only the last run is compared, which keeps the drawing order: pages A, A, B, A become
        // three runs, A, B and A, not two.
        if (runs_.empty() || runs_.back().page != page) {
            // This reference lets the font be released between DrawTextA and Flush without taking
            // the queued page away.
            page->AddRef();
            runs_.push_back({page, {}});
        }
        std::vector<TextVertex>& out = runs_.back().vertices;
        out.insert(out.end(), vertices.begin(), vertices.end());
    }

private:
    void Clear() {
        for (TextRun& run : runs_)
            run.page->Release();
        runs_.clear();
    }

    IDirect3DDevice9* device_;
    std::vector<TextRun> runs_;
    bool begun_ = false;
    std::atomic<ULONG> refs_{1};
};

// Characters become glyph indices through the face, glyph indices become slots on the pages
// through SlotOf, and Draw turns slots into quads. The preload methods only run the first two
// steps, so that later drawing finds the slots ready.
class Font final : public ID3DXFont {
public:
    Font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc, std::unique_ptr<Face> face)
        : device_(device), desc_(desc), face_(std::move(face)) {
        device_->AddRef();
        const FaceMetrics& m = face_->Metrics();
        // At least 1, so that a face reporting no height still gives the layout a usable line
        // step.
        lineHeight_ = std::max(1, m.ascent + m.descent);
        int size = 256;
        // Doubles the page until about four padded lines fit, up to 2048. A line height of 16
        // needs 4 * 18 = 72 and stays at 256; a line height of 100 needs 408 and gets 512.
        while (size < 4 * (lineHeight_ + 2 * kPadding) && size < 2048)
            size *= 2;
        pageSize_ = size;
    }
    ~Font() override {
        for (IDirect3DTexture9* page : pages_)
            if (page)
                page->Release();
        device_->Release();
    }

    HRESULT QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (!left)
            delete this;
        return left;
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device)
            return D3DERR_INVALIDCALL;
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }
    HRESULT GetDescA(D3DXFONT_DESCA* desc) override {
        if (!desc)
            return D3DERR_INVALIDCALL;
        *desc = desc_;
        return D3D_OK;
    }

    BOOL GetTextMetricsA(TEXTMETRICA* tm) override {
        if (!tm)
            return FALSE;
        const FaceMetrics& m = face_->Metrics();
        *tm = {};
        tm->tmHeight = m.ascent + m.descent;
        tm->tmAscent = m.ascent;
        tm->tmDescent = m.descent;
        tm->tmInternalLeading = m.internalLeading;
        tm->tmExternalLeading = m.externalLeading;
        tm->tmAveCharWidth = m.averageWidth;
        tm->tmMaxCharWidth = m.maxWidth;
        // Weight 0 is reported as FW_NORMAL (400), while GetDescA still returns the 0 that was
        // passed in.
        tm->tmWeight = desc_.Weight == 0 ? FW_NORMAL : static_cast<LONG>(desc_.Weight);
        tm->tmDigitizedAspectX = 96;
        tm->tmDigitizedAspectY = 96;
        // The narrow character set is Windows-1251's whole upper half.
        tm->tmFirstChar = 0x20;
        tm->tmLastChar = 0xFF;
        tm->tmDefaultChar = '?';
        tm->tmBreakChar = ' ';
        tm->tmItalic = desc_.Italic ? 1 : 0;
        // The upper four bits, the font family, come from the creation argument; its pitch bits
        // are dropped. FF_SWISS with VARIABLE_PITCH is 0x22, which becomes 0x20 | 0x07 = 0x27.
        tm->tmPitchAndFamily = static_cast<BYTE>(TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE |
                                                 (desc_.PitchAndFamily & 0xF0));
        tm->tmCharSet = desc_.CharSet == DEFAULT_CHARSET ? RUSSIAN_CHARSET : desc_.CharSet;
        return TRUE;
    }

    HRESULT PreloadCharacters(UINT first, UINT last) override {
        for (UINT code = first; code <= last && code <= 0x10FFFF; ++code) {
            char32_t ch = code;
            // Codes up to 255 are widened as single bytes, just as DrawTextA widens its text, so
            // both reach the same glyph. Byte 0xC0 is U+0410 in Windows-1251, not U+00C0. Higher
            // codes are taken as code points unchanged.
            if (code <= 0xFF) {
                const char byte = static_cast<char>(code);
                const std::u32string wide = WidenText(&byte, 1);
                ch = wide.empty() ? U'?' : wide[0];
            }
            SlotOf(face_->GlyphIndex(ch));
            if (code == last)
                break;
        }
        return D3D_OK;
    }
    HRESULT PreloadGlyphs(UINT first, UINT last) override {
        const UINT count = face_->GlyphCount();
        // The range is cut to the glyphs the face has, so a large last index ends the loop early
        // and is not an error.
        for (UINT glyph = first; glyph <= last && glyph < count; ++glyph)
            SlotOf(glyph);
        return D3D_OK;
    }
    HRESULT PreloadTextA(LPCSTR text, INT count) override {
        if (!text)
            return D3DERR_INVALIDCALL;
        for (char32_t ch : WidenText(text, count))
            SlotOf(face_->GlyphIndex(ch));
        return D3D_OK;
    }

    INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format,
                  D3DCOLOR color) override {
        if (!text)
            return 0;
        const std::u32string wide = WidenText(text, count);
        // The layout works on advances alone and needs no rendered glyphs. The fifth argument is
        // the tab step: an average width of 7 gives stops every 56 pixels.
        const TextLayout layout =
            LayoutText(wide, format, rect, lineHeight_, 8 * face_->Metrics().averageWidth,
                       [this](char32_t ch) { return face_->Advance(face_->GlyphIndex(ch)); });
        // Measuring ends here, before Draw, so it neither renders a glyph nor touches the device.
        if (format & DT_CALCRECT) {
            if (rect)
                *rect = layout.bounds;
            return layout.result;
        }
        // A null rectangle or DT_NOCLIP both lead to a null clip, which Draw takes as no cutting
        // at all.
        const bool clip = rect && !(format & DT_NOCLIP);
        if (!Draw(layout, clip ? rect : nullptr, color, sprite))
            return 0;
        return layout.result;
    }

    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    // Where a glyph sits on its page in texels, padding not counted, and how to place it: left is
    // the offset from the pen position, top the distance from the baseline up to the bitmap's
    // first row.
    struct Slot {
        int page = -1; // -1: nothing to draw (blank, or no room)
        int u = 0, v = 0, width = 0, height = 0;
        int left = 0, top = 0;
    };

    // Renders a glyph on its first use and answers from slots_ afterwards. Blank glyphs and those
    // that could not be packed are stored too, with page -1, so they are not rendered again on
    // each draw.
    const Slot& SlotOf(unsigned glyph) {
        auto known = slots_.find(glyph);
        if (known != slots_.end())
            return known->second;
        Slot slot;
        GlyphBitmap bitmap;
        if (face_->Render(glyph, bitmap) && bitmap.width > 0 && bitmap.height > 0)
            Pack(bitmap, slot);
        // Later insertions do not move the elements of an unordered_map, so the returned reference
        // stays valid when other glyphs are added.
        return slots_.emplace(glyph, slot).first->second;
    }

    // Shelf packing: glyphs go left to right on a shelf as tall as its tallest
    // glyph, shelves top to bottom, a new page when the last one is full.
    void Pack(const GlyphBitmap& bitmap, Slot& slot) {
        // The padding goes to the right of and below each glyph: a 10 by 12 bitmap takes up 11 by
        // 13 texels.
        const int w = bitmap.width + kPadding, h = bitmap.height + kPadding;
        // A glyph larger than a whole page would never fit, so the slot keeps page -1 and Draw
        // skips it.
        if (w > pageSize_ || h > pageSize_)
            return;
        // Opens the next shelf when the row is full: on a 256 page with shelfX_ at 250, a width of
        // 11 would reach 261. This comes before the page test, which needs the new shelf's top.
        if (pages_.empty() || shelfX_ + w > pageSize_) {
            shelfY_ += shelfHeight_;
            shelfX_ = 0;
            shelfHeight_ = 0;
        }
        if (pages_.empty() || shelfY_ + h > pageSize_) {
            IDirect3DTexture9* page = nullptr;
            // Managed textures keep a system memory copy, so the glyphs survive a device reset
            // without being rendered again.
            if (FAILED(device_->CreateTexture(pageSize_, pageSize_, 1, 0, D3DFMT_A8R8G8B8,
                                              D3DPOOL_MANAGED, &page, nullptr)))
                return;
            pages_.push_back(page);
            shelfX_ = shelfY_ = shelfHeight_ = 0;
        }
        // Only the glyph's own rectangle is locked, without padding, so pBits points at its top
        // left texel and the loops below count from zero.
        const RECT area{shelfX_, shelfY_, shelfX_ + bitmap.width, shelfY_ + bitmap.height};
        IDirect3DTexture9* page = pages_.back();
        D3DLOCKED_RECT locked{};
        if (FAILED(page->LockRect(0, &locked, &area, 0)))
            return;
        for (int y = 0; y < bitmap.height; ++y) {
            // Rows are Pitch bytes apart, which may be more than the width times four, so the step
            // is made in bytes before the cast to texels.
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) +
                                                 static_cast<std::ptrdiff_t>(y) * locked.Pitch);
            for (int x = 0; x < bitmap.width; ++x)
                row[x] =
                    (static_cast<DWORD>(bitmap.coverage[y * bitmap.width + x]) << 24) | 0x00FFFFFFu;
        }
        page->UnlockRect(0);
        // Set only once the texels are written, so each earlier return leaves the slot at -1.
        slot.page = static_cast<int>(pages_.size()) - 1;
        slot.u = shelfX_;
        slot.v = shelfY_;
        slot.width = bitmap.width;
        slot.height = bitmap.height;
        slot.left = bitmap.left;
        slot.top = bitmap.top;
        shelfX_ += w;
        // The shelf grows to its tallest glyph so far, and the next shelf starts below that
        // height.
        shelfHeight_ = std::max(shelfHeight_, h);
    }

    // The quads of every visible glyph, per page, cut to the clip rectangle.
    bool Draw(const TextLayout& layout, const RECT* clip, D3DCOLOR color, ID3DXSprite* sprite) {
        std::vector<std::vector<TextVertex>> batches;
        const int ascent = face_->Metrics().ascent;
        // Turns texel positions into 0..1 texture coordinates; a single factor is enough because
        // pages are square and all of one size.
        const float texel = 1.0f / static_cast<float>(pageSize_);
        for (const PlacedLine& line : layout.lines) {
            for (const PlacedChar& c : line.chars) {
                const Slot& slot = SlotOf(face_->GlyphIndex(c.ch));
                if (slot.page < 0)
                    continue;
                // The layout gives line tops while bitmaps hang from the baseline. With line top
                // 10, ascent 12 and slot.top 9 the baseline is at 22 and the bitmap starts at y =
                // 13.
                int x0 = c.x + slot.left, y0 = line.top + ascent - slot.top;
                int x1 = x0 + slot.width, y1 = y0 + slot.height;
                int u0 = slot.u, v0 = slot.v;
                if (clip) {
                    const int cx0 = std::max(x0, static_cast<int>(clip->left));
                    const int cy0 = std::max(y0, static_cast<int>(clip->top));
                    // The texture origin moves by as much as the left or top edge was cut. A glyph
                    // from x = 10 to 18 clipped at 13 starts 3 texels further in and keeps 5
                    // columns, so it is cut and not squeezed.
                    u0 += cx0 - x0;
                    v0 += cy0 - y0;
                    x0 = cx0;
                    y0 = cy0;
                    x1 = std::min(x1, static_cast<int>(clip->right));
                    y1 = std::min(y1, static_cast<int>(clip->bottom));
                    // Glyphs wholly outside the rectangle end up with no width or height and are
                    // dropped before a batch is made for them.
                    if (x1 <= x0 || y1 <= y0)
                        continue;
                }
                const int u1 = u0 + (x1 - x0), v1 = v0 + (y1 - y0);
                // Pixel centres lie on integers: edges half a pixel before them.
                const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
                const float tu0 = u0 * texel, tv0 = v0 * texel, tu1 = u1 * texel, tv1 = v1 * texel;
                if (batches.size() <= static_cast<std::size_t>(slot.page))
                    batches.resize(slot.page + 1);
                std::vector<TextVertex>& out = batches[slot.page];
                const TextVertex lt{l, t, 0, 1, color, tu0, tv0}, rt{r, t, 0, 1, color, tu1, tv0},
                    lb{l, b, 0, 1, color, tu0, tv1}, rb{r, b, 0, 1, color, tu1, tv1};
                // Two triangles sharing the edge from rt to lb. Their winding does not matter,
                // because DrawRuns turns culling off.
                out.insert(out.end(), {lt, rt, lb, rt, rb, lb});
            }
        }
        bool any = false;
        for (const auto& batch : batches)
            any = any || !batch.empty();
        // Blank or fully clipped text is a success, so DrawTextA still returns the layout's result
        // and not 0.
        if (!any)
            return true;

        std::vector<TextRun> runs;
        // Quads are grouped by page, so one text needs at most one run per page. Within a text the
        // order is by page, not by reading order.
        for (std::size_t page = 0; page < batches.size(); ++page)
            if (!batches[page].empty())
                runs.push_back({pages_[page], std::move(batches[page])});
        // A null sprite, one of another class, or one outside Begin and End falls through to
        // drawing at once.
        if (auto* queue = dynamic_cast<Sprite*>(sprite); queue && queue->Begun()) {
            for (const TextRun& run : runs)
                queue->Queue(run.page, run.vertices);
            // Queued text counts as drawn here; a failure shows up later in the result of Flush or
            // End. The sprite draws through its own device, so it has to be created on the same
            // device as the font.
            return true;
        }
        return DrawRuns(device_, runs);
    }

    IDirect3DDevice9* device_;
    D3DXFONT_DESCA desc_;
    std::unique_ptr<Face> face_;
    int lineHeight_ = 1;
    int pageSize_ = 256;
    // Slots refer to pages by index, so pages are only appended and stay until the font is
    // destroyed.
    std::vector<IDirect3DTexture9*> pages_;
    // The next free position and the current shelf height, on the last page only; earlier pages
    // are not filled any further.
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    // Keyed by glyph index, not by character, so characters that share a glyph also share its
    // place on the page.
    std::unordered_map<unsigned, Slot> slots_;
    std::atomic<ULONG> refs_{1};
};

} // namespace

} // namespace Platform::D3DXFont

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    if (!device || !sprite)
        return D3DERR_INVALIDCALL;
    *sprite = new Platform::D3DXFont::Sprite(device);
    // The new object starts with one reference, which the caller releases.
    return D3D_OK;
}

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight,
                        UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                        DWORD quality, DWORD pitchAndFamily, LPCSTR faceName, ID3DXFont** font) {
    if (!device || !font)
        return D3DERR_INVALIDCALL;
    *font = nullptr;
    // Zeroed first, so a null faceName leaves FaceName a valid terminated string.
    D3DXFONT_DESCA desc{};
    desc.Height = height;
    desc.Width = width;
    desc.Weight = weight;
    desc.MipLevels = mipLevels;
    desc.Italic = italic ? TRUE : FALSE;
    desc.CharSet = static_cast<BYTE>(charSet);
    desc.OutputPrecision = static_cast<BYTE>(outputPrecision);
    desc.Quality = static_cast<BYTE>(quality);
    desc.PitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // _TRUNCATE cuts a longer name to 31 characters plus the terminator instead of failing. The
    // face is then looked up by this cut name, the same one GetDescA reports.
    if (faceName)
        strncpy_s(desc.FaceName, sizeof desc.FaceName, faceName, _TRUNCATE);
    auto face = Platform::D3DXFont::OpenFace(Platform::Cp1251ToUtf8(desc.FaceName), height, width,
                                             weight, italic != FALSE);
    // The output pointer was set to null above, so after this failure the caller does not hold a
    // stale font.
    if (!face)
        return D3DERR_NOTAVAILABLE;
    *font = new Platform::D3DXFont::Font(device, desc, std::move(face));
    return D3D_OK;
}
