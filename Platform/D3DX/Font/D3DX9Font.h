// D3DX's text drawing: ID3DXFont made by D3DXCreateFontA. Fontconfig picks the
// face for the requested name, weight and slant; FreeType renders its glyphs
// into glyph pages (textures of the font's device), and DrawTextA lays the text
// out in its rectangle and draws it as textured screen-space quads through the
// device, so it shows on every back end that draws. Narrow text is Windows-1251.
#pragma once

#include "Direct3D/D3D9.h"

// ---- GDI text constants the font's callers pass -------------------------------------
constexpr DWORD DT_TOP = 0x0000;
constexpr DWORD DT_LEFT = 0x0000;
constexpr DWORD DT_CENTER = 0x0001;
constexpr DWORD DT_RIGHT = 0x0002;
constexpr DWORD DT_VCENTER = 0x0004;
constexpr DWORD DT_BOTTOM = 0x0008;
constexpr DWORD DT_WORDBREAK = 0x0010;
constexpr DWORD DT_SINGLELINE = 0x0020;
constexpr DWORD DT_EXPANDTABS = 0x0040;
constexpr DWORD DT_NOCLIP = 0x0100;
constexpr DWORD DT_CALCRECT = 0x0400;

constexpr INT FW_DONTCARE = 0;
constexpr INT FW_THIN = 100;
constexpr INT FW_LIGHT = 300;
constexpr INT FW_NORMAL = 400;
constexpr INT FW_MEDIUM = 500;
constexpr INT FW_SEMIBOLD = 600;
constexpr INT FW_BOLD = 700;
constexpr INT FW_EXTRABOLD = 800;
constexpr INT FW_HEAVY = 900;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE RUSSIAN_CHARSET = 204;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_SWISS = 0x20;
// tmPitchAndFamily bits (TMPF_FIXED_PITCH set means a variable-pitch font).
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

struct TEXTMETRICA {
    LONG tmHeight; // ascent + descent: the height of a line
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading; // tmHeight minus the em height
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
using LPTEXTMETRICA = TEXTMETRICA*;

constexpr int LF_FACESIZE = 32;

// The creation arguments as given (FaceName cut to 31 characters).
struct D3DXFONT_DESCA {
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    CHAR FaceName[LF_FACESIZE];
};

// A sprite batches text: between Begin and End, DrawTextA given the sprite
// queues its glyph quads, and Flush or End draws what is queued in order, the
// quads of one glyph page in a row in one call. Outside Begin/End text given
// the sprite is drawn at once. Only text goes through it (no Draw of its own).
class ID3DXSprite : public IUnknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // Begin twice, or Flush and End without Begin: D3DERR_INVALIDCALL.
    virtual HRESULT Begin(DWORD flags) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT End() = 0;
    // Nothing of the device is held between frames: both only report success.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
using LPD3DXSPRITE = ID3DXSprite*;

class ID3DXFont : public IUnknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetDescA(D3DXFONT_DESCA* desc) = 0;
    // Metrics in pixels (see TEXTMETRICA); FALSE with a null argument.
    virtual BOOL GetTextMetricsA(TEXTMETRICA* metrics) = 0;
    // Renders glyphs into the glyph pages ahead of drawing: characters by code
    // (up to 255 a Windows-1251 code, above it a Unicode code point), glyphs by
    // the face's glyph index, and the characters of a text (count -1: up to the
    // terminating zero).
    virtual HRESULT PreloadCharacters(UINT first, UINT last) = 0;
    virtual HRESULT PreloadGlyphs(UINT first, UINT last) = 0;
    virtual HRESULT PreloadTextA(LPCSTR text, INT count) = 0;
    // Lays out `count` bytes of text (-1: up to the terminating zero) in the
    // rectangle with the DT_ format flags and draws it in the ARGB colour as
    // screen-space quads (the device must be inside BeginScene/EndScene). Every
    // device state it changes is put back. A null rectangle places the text at
    // (0, 0) unclipped. DT_VCENTER and DT_BOTTOM place the whole block of lines.
    // Returns the height of the text (with DT_VCENTER or DT_BOTTOM the distance
    // from the rectangle's top to the bottom of the text), 0 on failure.
    // DT_CALCRECT draws nothing and sets the rectangle's right and bottom to
    // bound the text (text broken into several lines by DT_WORDBREAK keeps the
    // rectangle's right edge). DT_EXPANDTABS sets tab stops every eight average
    // character widths; without it a tab is an ordinary character.
    virtual INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format,
                          D3DCOLOR color) = 0;
    // The glyph pages are managed textures, which survive a reset: both only
    // report success.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

    HRESULT GetDesc(D3DXFONT_DESCA* desc) { return GetDescA(desc); }
    BOOL GetTextMetrics(TEXTMETRICA* metrics) { return GetTextMetricsA(metrics); }
    HRESULT PreloadText(LPCSTR text, INT count) { return PreloadTextA(text, count); }
};
using LPD3DXFONT = ID3DXFont*;

// Height > 0: the line height (ascent + descent) in pixels; < 0: the em height;
// 0: a line of 16 pixels. Width 0 keeps the face's proportions, otherwise the
// glyphs are scaled so that the average character is that wide. Weight 0 is
// FW_NORMAL. MipLevels, CharSet, OutputPrecision, Quality and PitchAndFamily are
// kept for GetDescA only. The face is fontconfig's best match for the name
// (Windows-1251), weight and slant; with no face at all, or an em height beyond
// 512 pixels, D3DERR_NOTAVAILABLE.
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight,
                        UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                        DWORD quality, DWORD pitchAndFamily, LPCSTR faceName, ID3DXFont** font);

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);

// Not D3DX's: adds a fontconfig file's rules (family aliases, for example the
// Windows faces' names to installed families) to the choice of every font made
// afterwards, for the rest of the process. A file already added is not read
// again; FALSE when the file is missing or not a valid fontconfig file.
BOOL D3DXFontAddConfigFile(LPCSTR path);
