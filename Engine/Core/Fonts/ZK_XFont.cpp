// ZKXFont: the D3DX font resource and its creation by the engine.
#include "Core/Fonts/ZK_XFont.h"

#include "Core/Engine/ZK_Engine.h"

namespace Zelkor {

ZKXFont::~ZKXFont() {
    if (D3DFont)
        D3DFont->Release();
    D3DFont = nullptr;
}

void ZKXFont::OnLostDevice() {
    if (D3DFont)
        D3DFont->OnLostDevice();
}

void ZKXFont::OnResetDevice() {
    if (D3DFont)
        D3DFont->OnResetDevice();
}

void ZKXFont::DrawTextA(ID3DXSprite* sprite, const char* text, int count, RECT* rect, DWORD format,
                        D3DCOLOR color) {
    if (D3DFont && text)
        D3DFont->DrawTextA(sprite, text, count, rect, format, color);
}

void ZKXFont::DrawTextWithShadow(ID3DXSprite* sprite, const char* text, int count, RECT* rect,
                                 DWORD format, D3DCOLOR color, D3DCOLOR shadowColor, int offset) {
    // Without the caller's sprite the shadow and the text queue in one of
    // their own: a glyph page's quads of both go in one call, drawn in the
    // same order with the same states as two calls would draw them.
    IDirect3DDevice9* device = nullptr;
    if (!sprite && D3DFont && text && FAILED(D3DFont->GetDevice(&device)))
        device = nullptr;
    ZKTextBatch own(device);
    if (device)
        device->Release();
    if (own.Sprite())
        sprite = own.Sprite();
    if (rect) {
        rect->left += offset;
        rect->right += offset;
        rect->top += offset;
        rect->bottom += offset;
    }
    DrawTextA(sprite, text, count, rect, format, shadowColor);
    if (rect) {
        rect->left -= offset;
        rect->right -= offset;
        rect->top -= offset;
        rect->bottom -= offset;
    }
    DrawTextA(sprite, text, count, rect, format, color);
}

ZKTextBatch::ZKTextBatch(IDirect3DDevice9* device) {
    if (!device || FAILED(D3DXCreateSprite(device, &m_pSprite))) {
        m_pSprite = nullptr;
        return;
    }
    if (FAILED(m_pSprite->Begin(0))) {
        m_pSprite->Release();
        m_pSprite = nullptr;
    }
}

ZKTextBatch::~ZKTextBatch() {
    if (m_pSprite) {
        m_pSprite->End();
        m_pSprite->Release();
    }
}

BOOL ZKXFont::GetTextMetricsA(TEXTMETRICA* metrics) {
    return D3DFont ? D3DFont->GetTextMetricsA(metrics) : FALSE;
}

HRESULT ZKXFont::PreloadCharacters(UINT first, UINT last) {
    return D3DFont ? D3DFont->PreloadCharacters(first, last) : D3DERR_INVALIDCALL;
}

HRESULT ZKXFont::PreloadGlyphs(UINT first, UINT last) {
    return D3DFont ? D3DFont->PreloadGlyphs(first, last) : D3DERR_INVALIDCALL;
}

HRESULT ZKXFont::PreloadText(const char* text, int count) {
    return D3DFont ? D3DFont->PreloadTextA(text, count) : D3DERR_INVALIDCALL;
}

ZKXFont* ZKEngine::CreateXFont(int height, unsigned width, unsigned weight, unsigned mipLevels,
                               BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                               DWORD pitchAndFamily, const char* faceName) {
    auto* font = static_cast<ZKXFont*>(CreateResource(faceName ? faceName : "", ZK_RESOURCE_XFONT));
    if (!font)
        return nullptr;
    // A failed creation leaves the font without a D3DX object; its members
    // then draw nothing.
    if (Device)
        D3DXCreateFontA(Device, height, width, weight, mipLevels, italic, charSet, outputPrecision,
                        quality, pitchAndFamily, faceName ? faceName : "", &font->D3DFont);
    return font;
}

} // namespace Zelkor
