// ZKXFont: an engine resource that owns one D3DX font; the interface and the
// console draw their text with it, optionally with a drop shadow.
#pragma once

#include "Core/Base/ZK_Resource.h"
#include "D3DX/Font/D3DX9Font.h"

namespace Zelkor {

class ZKXFont : public ZKEngineResource {
public:
    ZKXFont() = default;
    ~ZKXFont() override;
    ZKXFont(const ZKXFont&) = delete;
    ZKXFont& operator=(const ZKXFont&) = delete;

    void OnLostDevice() override;
    void OnResetDevice() override;

    // All forward to D3DFont. A font whose creation failed has none: drawing
    // then does nothing and the queries report failure.
    void DrawTextA(ID3DXSprite* sprite, const char* text, int count, RECT* rect, DWORD format,
                   D3DCOLOR color);
    // The text in the shadow colour moved right and down by `offset` pixels,
    // then in the colour at the rectangle; the rectangle is as given afterwards.
    // Without a sprite both are drawn at once, one call for each glyph page.
    void DrawTextWithShadow(ID3DXSprite* sprite, const char* text, int count, RECT* rect,
                            DWORD format, D3DCOLOR color, D3DCOLOR shadowColor, int offset);
    BOOL GetTextMetricsA(TEXTMETRICA* metrics);
    HRESULT PreloadCharacters(UINT first, UINT last);
    HRESULT PreloadGlyphs(UINT first, UINT last);
    HRESULT PreloadText(const char* text, int count);

    ID3DXFont* D3DFont = nullptr;
};

// A sprite of the device, begun, for texts drawn together: their glyphs of a
// page go in one call. Null (the texts then draw alone) when the device is
// null or no sprite could be made; ended and released at the scope's end.
class ZKTextBatch {
public:
    explicit ZKTextBatch(IDirect3DDevice9* device);
    ~ZKTextBatch();
    ZKTextBatch(const ZKTextBatch&) = delete;
    ZKTextBatch& operator=(const ZKTextBatch&) = delete;

    ID3DXSprite* Sprite() const { return m_pSprite; }

private:
    ID3DXSprite* m_pSprite = nullptr;
};

} // namespace Zelkor
