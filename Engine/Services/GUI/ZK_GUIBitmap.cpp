// GUI bitmaps: the image (or a movie) drawn as one quad, rotated about its
// centre, glowing or fading through its material, swapped for a second image
// while selected; and the image controls' shared helpers.
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIShared.h"
#include "Services/Video/ZK_Movie.h"

namespace Zelkor {

// ---- Shared helpers -----------------------------------------------------------------------

namespace GUIShared {

// Loads the images and materials of GUI elements, works out the corners of their quads and paints
// bitmaps with them. A bitmap's constructor enters the GUI folder, loads its texture and builds a
// material with the alpha blend style; Paint then chooses the picture, alpha, corners and texture
// coordinates for each frame. Textures, movie and material are engine resources held by raw
// pointer, released through a helper that first checks that the engine still lists them. Creation
// can fail at several points, so the code goes on with null textures, movies and materials.
void GoGUIFolder() {
    // The GUI path lies below the start path, so the order matters. The GUI folder stays current
    // after the call.
    ZK.FileSystem.GoStartPath();
    ZK.FileSystem.ChangeDir(ZK.GUI.Path);
}

// Returns null both for an empty name, silently, and for a failed load, after a message box;
// callers have to accept null.
ZKTexture* LoadImage(const std::string& image) {
    if (image.empty())
        return nullptr;
    // The image is found relative to the current folder (the GUI folder).
    ZKTexture* texture = ZK.LoadTexture(image.c_str(), 0);
    if (!texture)
        ZK.MessageBoxA(ZK.WindowHandle, "Cannot open texture", image.c_str(), MB_OK);
    return texture;
}

void DeleteOwned(ZKEngineResource* resource) {
    // The engine's shutdown may have deleted every resource before the GUI
    // goes: only what is still listed is deleted.
    if (!resource)
        return;
    // Every list is searched for the pointer instead of asking the resource for its type, because
    // a resource that is already deleted must not be read.
    for (int type = 0; type < ZK_RESOURCE_TYPE_COUNT; ++type)
        if (ZKResourceList* list = ZK.GetResourceList(type))
            if (list->GetResourceIndex(resource) >= 0) {
                ZK.DeleteResource(resource);
                // Stops at once, since the pointer is no longer valid after the deletion.
                return;
            }
}

// The texture may be null, and the result is null when the engine cannot create the material. The
// material starts white and fully opaque.
ZKMaterial* MakeMaterial(const std::string& name, ZKTexture* texture) {
    auto* material =
        static_cast<ZKMaterial*>(ZK.CreateResource(name.c_str(), ZK_RESOURCE_MATERIAL));
    if (!material)
        return nullptr;
    material->SetRenderMethod(2);
    material->SetSpecular(0, 0, 0, 0);
    material->SetColor(255, 255, 255);
    material->SetTexture(0, texture);
    material->SetTexture(1, nullptr);
    material->SetEnvironmentMap(0);
    material->SetAlpha(255);
    return material;
}

// Gives the depth for a quad: one unit behind the near plane, or on the far plane. With NearClip 1
// a near quad lies at 2. Without a camera the values are 0 and 1.
float QuadDepth(bool far) {
    if (!ZK.CurrentCamera)
        return far ? 1.0f : 0.0f;
    return far ? ZK.CurrentCamera->FarClip : ZK.CurrentCamera->NearClip + 1.0f;
}

// Corners run top left, top right, bottom right, bottom left; the texture coordinates passed along
// with them must keep that order. The offset moves the unrotated rectangle only, so x0 = 100 with
// offset 0.5 gives 99.5, which lines texels up with Direct3D 9 pixel centres.
void QuadCorners(const ZKGUIElement& e, float offset, float z, float corners[4][3]) {
    const float left = static_cast<float>(e.x0) - offset, top = static_cast<float>(e.y0) - offset;
    const float right = static_cast<float>(e.x1) - offset,
                bottom = static_cast<float>(e.y1) - offset;
    const float plain[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    if (e.Rotation == 0.0f) {
        for (int i = 0; i < 4; ++i) {
            corners[i][0] = plain[i][0];
            corners[i][1] = plain[i][1];
            corners[i][2] = z;
        }
        return;
    }
    const float a = ZK.Math.Deg2Rad(e.Rotation);
    const float hw = static_cast<float>(e.x1 - e.x0) * 0.5f;
    const float hh = static_cast<float>(e.y1 - e.y0) * 0.5f;
    const float cx = static_cast<float>(e.x0) + hw, cy = static_cast<float>(e.y0) + hh;
    const float c = std::cos(a), s = std::sin(a);
    const float offsets[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    // Turns each corner about the centre, clockwise on a screen whose y grows downwards. For x 100
    // to 300, y 50 to 150 and 90 degrees, the centre is (200, 100) and the top left offset (-100,
    // -50) lands at (250, 0).
    for (int i = 0; i < 4; ++i) {
        const float dx = offsets[i][0], dy = offsets[i][1];
        corners[i][0] = cx + dx * c - dy * s;
        corners[i][1] = cy + dx * s + dy * c;
        corners[i][2] = z;
    }
}

} // namespace GUIShared

namespace {

void FillGUIStyle(ZKMaterial* material, const char* name) {
    ZKRenderStyle& style = material->RenderStyle;
    // The copy overwrites the whole style, so it comes first, and the name and states are set on
    // top of it. States not named below keep the engine's defaults.
    style = ZK.DefaultRenderStyle;
    style.Count = 0;
    style.SetName(name);
    // With the depth test and depth writes off, elements cover each other in the order they are
    // painted.
    style.ZEnable = 0;
    style.ZWriteEnable = 0;
    style.Lighting = 0;
    style.AlphaBlendEnable = 1;
    style.SrcBlend = D3DBLEND_SRCALPHA;
    style.DestBlend = D3DBLEND_INVSRCALPHA;
    style.AlphaTestEnable = 1;
    // With reference 0 and the "greater" comparison only pixels of alpha 0 are dropped; alpha 1
    // still gets blended.
    style.AlphaRef = 0;
    style.AlphaFunc = D3DCMP_GREATER;
    style.TextureFactor = static_cast<std::int32_t>(0xFFFFFFFFu);
    style.ColorWriteEnable = 15;
    ZK_RENDERSTYLE_TEXTURESTAGE& first = style.Stages[0];
    // Texture colour and alpha are multiplied by the texture factor, which starts as opaque white
    // and so leaves the image unchanged.
    first.ColorOp = first.AlphaOp = D3DTOP_MODULATE;
    first.ColorArg1 = first.AlphaArg1 = D3DTA_TEXTURE;
    first.ColorArg2 = first.AlphaArg2 = D3DTA_TFACTOR;
    style.Stages[1].ColorOp = style.Stages[1].AlphaOp = D3DTOP_DISABLE;
}

} // namespace

void ZKGUIFillAlphaBlendStyle(ZKMaterial* material) {
    if (material)
        FillGUIStyle(material, "ZKGUIAlphaBlendRS");
}

void ZKGUIFillAlphaTestStyle(ZKMaterial* material) {
    if (!material)
        return;
    FillGUIStyle(material, "ZKGUIAlphaTestRS");
    // Set after the fill, which would otherwise overwrite it with the default. Blending stays on
    // in this style too.
    material->RenderStyle.ZFunc = D3DCMP_LESSEQUAL;
}

// ---- Bitmap -------------------------------------------------------------------------------

ZKGUIBitmap::ZKGUIBitmap(const std::string& name, const std::string& image, long px, long py,
                         long width, long height, long method, long scalableX, long scalableY,
                         bool) {
    SetName(name);
    SetPosition(px, py);
    SetWidth(width);
    SetHeight(height);
    Method = static_cast<std::int32_t>(method);
    SecondName = image;
    ScalableX = static_cast<std::int32_t>(scalableX);
    ScalableY = static_cast<std::int32_t>(scalableY);
    Visible = 1;
    Selectable = 0;
    // Must come before the load, because the image name is relative to the GUI folder.
    GUIShared::GoGUIFolder();
    Texture = GUIShared::LoadImage(image);
    // Made even when the image is empty or failed to load; Paint draws no quad until there is a
    // texture.
    Material = GUIShared::MakeMaterial(image, Texture);
    ZKGUIFillAlphaBlendStyle(Material);
    FadeFlags = FadeBitmap;
    // The bitmap registers itself as newest and selected element, also when it is built without
    // BitmapCreate. Joining a window is left to the caller.
    ZK.GUI.LastBitmap = this;
    ZK.GUI.SelectedElement = this;
}

ZKGUIBitmap::~ZKGUIBitmap() {
    // The bitmap owns all four resources, including a texture handed in through SetTexture. Null
    // ones are skipped by the helper.
    GUIShared::DeleteOwned(Movie);
    GUIShared::DeleteOwned(Texture);
    GUIShared::DeleteOwned(SelectedTexture);
    GUIShared::DeleteOwned(Material);
}

void ZKGUIBitmap::SetTexture(ZKTexture* texture) {
    Texture = texture;
    if (Material)
        Material->SetTexture(0, texture);
}

void ZKGUIBitmap::SetSelectedTexture(const std::string& image) {
    // Loaded as 32-bit; the caller's format is given back afterwards.
    const int format = ZK.TextureFormat;
    ZK.SetTextureFormat(16);
    // The old image goes before the new one is loaded. If that load fails the pointer is null, and
    // Paint shows the normal texture while selected.
    GUIShared::DeleteOwned(SelectedTexture);
    SelectedTexture = GUIShared::LoadImage(image);
    ZK.SetTextureFormat(format);
}

void ZKGUIBitmap::SetMovie(const std::string& name) {
    // The movie is named from the start path, not from the GUI folder: with the path "gui" and the
    // name "a.avi" the result is "gui\a.avi". That is why only GoStartPath is called next.
    const std::string full = ZK.GUI.Path + "\\" + name;
    ZK.FileSystem.GoStartPath();
    MovieFile = full;
    GUIShared::DeleteOwned(Movie);
    Movie = static_cast<ZKMovie*>(ZK.CreateResource(full.c_str(), ZK_RESOURCE_MOVIE));
    // Movie is null after a failure, so Paint falls back to the still image.
    if (!Movie)
        return;
    Movie->Initialize(full, true, true);
    if (Material)
        Material->SetTexture(0, Movie->Texture);
}

void ZKGUIBitmap::Show() {
    Visible = 1;
    // Visible is already 1, so a fade in is painted from its first step.
    FadeSpeed = FadeStep;
}

void ZKGUIBitmap::Hide() {
    FadeSpeed = -FadeStep;
    // Without a fade step there is nothing to wait for and the bitmap vanishes at once; negative
    // zero also equals 0. Otherwise Visible is left alone here, so that the fade out can be seen.
    if (FadeSpeed == 0.0f)
        Visible = 0;
}

void ZKGUIBitmap::Paint(long wx, long wy) {
    if (Texture && Material) {
        // Comes first, because the corners below are built from the rectangle's coordinates.
        ComputeRectangle(wx, wy);
        // A movie's picture goes before the selected image, and that before the normal one. The
        // choice is made anew in each paint, so a change of selection shows without further calls.
        ZKTexture* stage0 = Texture;
        if (Movie && Movie->Texture)
            stage0 = Movie->Texture;
        else if (Selected && SelectedTexture)
            stage0 = SelectedTexture;
        Material->SetTexture(0, stage0);
        // The glow swings between 0 and 254 around 127. With GlowSpeed 2, time 0 gives 127 and
        // time 60 gives 127 + 127 * sin(2), about 242. Without glow the alpha is reset to 255.
        Material->SetAlpha(GlowSpeed > 0.0f
                               ? 127.0f + 127.0f * std::sin(ZK.GUI.Desktop.Time / 60.0f * GlowSpeed)
                               : 255.0f);
        float corners[4][3];
        float uv[4][2];
        if (!Movie) {
            // With wrapping, texture coordinates outside 0 to 1 repeat the image.
            ZK.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
            ZK.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
            GUIShared::QuadCorners(*this, 0.5f, GUIShared::QuadDepth(false), corners);
            const float coords[4][2] = {
                {TexLeft, TexTop}, {TexRight, TexTop}, {TexRight, TexBottom}, {TexLeft, TexBottom}};
            std::copy(&coords[0][0], &coords[0][0] + 8, &uv[0][0]);
        } else {
            // A movie lies on the far plane, and its plain rectangle uses neither Rotation nor the
            // half pixel offset. One is added to the right and bottom so that the quad also covers
            // the column x1 and the row y1.
            const float z = GUIShared::QuadDepth(true);
            const float l = static_cast<float>(x0), t = static_cast<float>(y0);
            const float r = static_cast<float>(x1 + 1), b = static_cast<float>(y1 + 1);
            const float plain[4][3] = {{l, t, z}, {r, t, z}, {r, b, z}, {l, b, z}};
            std::copy(&plain[0][0], &plain[0][0] + 12, &corners[0][0]);
            // The picture may fill only part of its texture, so the coordinates end at the
            // picture's share of it. A texture size of 0 gives 0 instead of a division by zero.
            const float u = Movie->TextureWidth > 0 ? Movie->PictureWidth / Movie->TextureWidth : 0;
            const float v =
                Movie->TextureHeight > 0 ? Movie->PictureHeight / Movie->TextureHeight : 0;
            const float coords[4][2] = {{0, 0}, {u, 0}, {u, v}, {0, v}};
            std::copy(&coords[0][0], &coords[0][0] + 8, &uv[0][0]);
        }
        RenderElement(corners[0], corners[1], corners[2], corners[3], uv[0], uv[1], uv[2], uv[3],
                      Material);
    }
    // The movie's next picture and the callback's drawing come after the quad.
    if (Movie || OnPaint)
        FlushQuads();
    // Outside the texture test above, so the movie advances even when no quad was drawn.
    if (Movie)
        Movie->Update();
    // The callback runs without a texture or material as well; in that case this paint has not
    // recomputed the rectangle.
    if (OnPaint)
        OnPaint(this, UserPointer);
}

} // namespace Zelkor
