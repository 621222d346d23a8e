// Lens flares: their images' materials, sprites and overlay entities, the
// fade driven by the latent visibility test, the images laid along the line
// through the screen centre, and the back-buffer colour under the light. The
// occlusion-query bank hands out queries and reads their answers in order
// without ever waiting for the graphics card.
#include "Core/Scene/ZK_LensFlare.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

// Render methods given to the image materials: this one whenever an image is drawn visibly, the
// next only while the visibility quad is drawn.
constexpr int kLightMapAdd = 69;
constexpr int kFlat = 3;

} // namespace

// ---- The occlusion-query bank -------------------------------------------------------

ZKLatentOcclusionQueryBank::ZKLatentOcclusionQueryBank() {
    CreateQueries();
}

// The queries are released here too, so a bank deleted while the device is
// well does not keep them.
ZKLatentOcclusionQueryBank::~ZKLatentOcclusionQueryBank() {
    Free();
}

// Overwrites each entry's pointer without releasing it, so Free must have run first if queries
// already exist. A query that cannot be created leaves a null pointer, which the other methods
// test before using it.
void ZKLatentOcclusionQueryBank::CreateQueries() {
    for (Entry& entry : Queries) {
        entry.State = QueryFree;
        entry.Query = nullptr;
        if (ZK.Device && FAILED(ZK.Device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &entry.Query)))
            entry.Query = nullptr;
    }
    First = 0;
}

// Takes the lowest free slot from First on and returns 0, or 1 when none is free. A slot moves
// from free to begun to ended, and back to free once its answer is read.
long ZKLatentOcclusionQueryBank::BeginNextQuery() {
    for (int i = First; i < NumQueries; ++i) {
        Entry& entry = Queries[i];
        if (entry.State != QueryFree)
            continue;
        entry.State = QueryBegun;
        if (entry.Query)
            entry.Query->Issue(D3DISSUE_BEGIN);
        return 0;
    }
    return 1;
}

// Ends the first slot still in the begun state, so it pairs with the preceding BeginNextQuery.
// Returns 1 if nothing was begun.
long ZKLatentOcclusionQueryBank::EndNextQuery() {
    for (int i = First; i < NumQueries; ++i) {
        Entry& entry = Queries[i];
        if (entry.State != QueryBegun)
            continue;
        entry.State = QueryEnded;
        if (entry.Query)
            entry.Query->Issue(D3DISSUE_END);
        return 0;
    }
    return 1;
}

// Returns 0 if at least one answer was read, otherwise 1 with *pixels untouched. When several are
// ready, *pixels ends up holding the last one read.
long ZKLatentOcclusionQueryBank::GetLatestResults(long* pixels) {
    bool read = false;
    for (int i = First; i < NumQueries; ++i) {
        Entry& entry = Queries[i];
        DWORD count = 0;
        // Without the flush flag GetData returns at once, and a result other than S_OK ends the
        // scan here. Later slots are not looked at, so answers are taken in slot order.
        if (entry.State != QueryEnded || !entry.Query ||
            entry.Query->GetData(&count, sizeof count, 0) != S_OK)
            break;
        if (pixels)
            *pixels = static_cast<long>(count);
        entry.State = QueryFree;
        read = true;
    }
    return read ? 0 : 1;
}

long ZKLatentOcclusionQueryBank::GetNumActiveQueries() const {
    long active = 0;
    for (const Entry& entry : Queries)
        if (entry.State != QueryFree)
            ++active;
    return active;
}

// Leaves each State as it was; CreateQueries is what sets the slots back to free.
void ZKLatentOcclusionQueryBank::Free() {
    for (Entry& entry : Queries)
        if (entry.Query) {
            entry.Query->Release();
            entry.Query = nullptr;
        }
    First = 0;
}

// The query objects belong to the device, so they are released before its reset and made anew in
// OnResetDevice.
void ZKLatentOcclusionQueryBank::OnLostDevice() {
    Free();
}

void ZKLatentOcclusionQueryBank::OnResetDevice() {
    CreateQueries();
}

// ---- Lens flares ----------------------------------------------------------------------

ZKLensFlareImage::~ZKLensFlareImage() {
    // Reverse order of creation: the entity was built on the sprite, the sprite on the material,
    // and the material refers to the texture.
    ZK.DeleteResource(Entity);
    ZK.DeleteResource(Sprite);
    ZK.DeleteResource(Material);
    ZK.DeleteResource(Texture);
}

ZKLensFlare::~ZKLensFlare() {
    for (ZKLensFlareImage* image : Images)
        delete image;
    Images.clear();
    ZK.DeleteResource(OcclusionBank);
    OcclusionBank = nullptr;
}

// The flare owns the returned image and deletes it in its destructor. Add images and set their
// TextureName and Distance before Create, which reads both.
ZKLensFlareImage* ZKLensFlare::AddImage() {
    auto* image = new ZKLensFlareImage;
    Images.push_back(image);
    return image;
}

void ZKLensFlare::Create(const char* baseName, int occlusion) {
    ZK.SetTextureFormat(0);
    for (std::size_t i = 0; i < Images.size(); ++i) {
        ZKLensFlareImage& image = *Images[i];
        char name[32];
        // The index keeps the material names apart, for example "Sun0" and "Sun1" for the base
        // name "Sun". Names over 31 characters are cut off, which would drop the index first.
        std::snprintf(name, sizeof name, "%s%i", baseName ? baseName : "", static_cast<int>(i));
        image.Material = static_cast<ZKMaterial*>(ZK.CreateResource(name, ZK_RESOURCE_MATERIAL));
        if (!image.Material)
            continue;
        image.Material->SetRenderMethod(kLightMapAdd);
        image.Material->SetColor(255, 255, 255);
        image.Material->SetEnvironmentMap(0);
        image.Material->SetAlpha(255);
        image.Texture = ZK.LoadTexture(image.TextureName.c_str(), 0); // the current folder
        if (!image.Texture) {
            ZK.FatalError("Can't load Lens Flare texture", "Error");
            continue;
        }
        image.HalfWidth = image.Texture->Width / 2;
        image.HalfHeight = image.Texture->Height / 2;
        image.Material->SetTexture(0, image.Texture);
        image.Sprite = ZK.AllocSprite(image.Material);
        image.Entity = ZK.CreateEntity(image.Sprite, "overlay");
    }
    if (occlusion == 1) {
        // The reference is the image nearest the light, by smallest absolute Distance: of 0.5,
        // -0.2 and 1.0 it is the second. On a tie the earlier image stays.
        for (ZKLensFlareImage* image : Images)
            if (!ReferenceImage || std::fabs(image->Distance) < std::fabs(ReferenceImage->Distance))
                ReferenceImage = image;
        if (ZK.Caps.OcclusionQuery)
            OcclusionBank = static_cast<ZKLatentOcclusionQueryBank*>(
                ZK.CreateResource("OcclusionQuery", ZK_RESOURCE_OCCLUSIONQUERYBANK));
    }
}

void ZKLensFlare::Render(float ticks) {
    const ZKViewport* viewport = ZK.CurrentViewport;
    if (!viewport || !ZK.CurrentCamera)
        return;
    D3DXVECTOR4 projected;
    D3DXVec3Transform(&projected, &Position, &ZK.ViewProjectionMatrix);
    if (projected.w == 0.0f)
        return;
    // With a perspective projection a point behind the camera has negative w and lands above 1
    // here: near 1, far 100 and view depth -10 give about 1.11. The range test below therefore
    // rejects it as well.
    const float z = projected.z / projected.w;
    if (!(z > 0.0f && z < 1.0f))
        return; // behind the camera or past the far plane: Fade stays
    const D3DXVECTOR2 s(projected.x / projected.w * viewport->HalfWidth + viewport->CenterX,
                        viewport->CenterY - projected.y / projected.w * viewport->HalfHeight);
    if (OcclusionBank)
        CheckForVisibility(s);
    if (Visible) {
        Fade += ticks * FadeInSpeed;
        if (Fade > 1.0f)
            Fade = 1.0f;
    } else {
        Fade -= ticks * FadeOutSpeed;
        if (Fade < 0.0f) {
            Fade = 0.0f;
            return;
        }
    }
    // Vector from the light to the point given by the viewport's half sizes; the images are laid
    // along it.
    const D3DXVECTOR2 d(viewport->HalfWidth - s.x, viewport->HalfHeight - s.y);
    const float extent =
        viewport->HalfHeight * viewport->HalfHeight + viewport->HalfWidth * viewport->HalfWidth;
    // Falls with the square of the light's distance from that point. With half sizes 400 and 300,
    // extent is 250000; a light 200 pixels to the side gives 255 - 255 * 40000 / 250000 = 214.2,
    // and one in a corner gives 0.
    float brightness = extent > 0.0f ? 255.0f - 255.0f * (d.x * d.x + d.y * d.y) / extent : 0.0f;
    brightness = brightness < 0.0f ? 0.0f : brightness > 255.0f ? 255.0f : brightness;
    const float alpha = Fade * brightness;
    const float depth = ZK.CurrentCamera->NearClip + 1.0f;
    for (ZKLensFlareImage* image : Images) {
        // An image whose texture did not load has nothing to draw with.
        if (!image->Entity || !image->Material)
            continue;
        // Distance 0 is the light itself, 1 the centre point and 2 the mirrored place: a light at
        // (600, 300) with half sizes 400 and 300 puts an image of Distance 2 at (200, 300).
        const D3DXVECTOR2 c = s + image->Distance * d;
        const float hw = static_cast<float>(image->HalfWidth) * image->Scale;
        const float hh = static_cast<float>(image->HalfHeight) * image->Scale;
        image->Material->Color.a = alpha;
        image->Entity->ShowOverlay(static_cast<long>(c.x - hw), static_cast<long>(c.y - hh),
                                   static_cast<long>(c.x + hw), static_cast<long>(c.y + hh), depth);
    }
}

// Collects a finished answer first and only then starts another test, so Visible lags the drawing
// but the frame never waits. Any nonzero pixel count makes the light visible.
void ZKLensFlare::CheckForVisibility(const D3DXVECTOR2& point) {
    long pixels = 0;
    if (OcclusionBank && OcclusionBank->GetLatestResults(&pixels) == 0) {
        QueryPending = 0;
        Visible = pixels != 0 ? 1 : 0;
    }
    if (QueryPending == 1)
        return; // one test in flight; Visible keeps the last answer
    const ZKViewport* viewport = ZK.CurrentViewport;
    ZKLensFlareImage* reference = ReferenceImage;
    if (!OcclusionBank || !viewport || !reference || !reference->Entity || !reference->Material)
        return;
    if (OcclusionBank->BeginNextQuery() != 0)
        return;
    // The quad must leave no trace in the depth or colour buffer; only its count of pixels passing
    // the depth test matters.
    ZK.SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    ZK.SetRenderState(D3DRS_LIGHTING, FALSE);
    ZK.SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    ZK.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const D3DXVECTOR2 p(point.x + reference->Distance * (viewport->HalfWidth - point.x),
                        point.y + reference->Distance * (viewport->HalfHeight - point.y));
    reference->Material->Color.a = 1.0f;
    reference->Material->SetRenderMethod(kFlat);
    // A 20 x 20 quad that writes no colour but is depth-tested.
    reference->Entity->ShowOverlay(static_cast<long>(p.x - 10), static_cast<long>(p.y - 10),
                                   static_cast<long>(p.x + 10), static_cast<long>(p.y + 10),
                                   Position.z);
    // 15 enables all four colour channels again. The material also gets its additive method back,
    // since Render draws the same image visibly right afterwards.
    ZK.SetRenderState(D3DRS_COLORWRITEENABLE, 15);
    ZK.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    ZK.SetRenderState(D3DRS_LIGHTING, TRUE);
    reference->Material->SetRenderMethod(kLightMapAdd);
    OcclusionBank->EndNextQuery();
    QueryPending = 1;
}

// SkyColor keeps its old value when there is no camera or viewport, or when the light is not in
// front of the camera; off the screen it becomes 1.
void ZKLensFlare::GetSkyColor() {
    const ZKCamera* camera = ZK.CurrentCamera;
    const ZKViewport* viewport = ZK.CurrentViewport;
    if (!camera || !viewport)
        return;
    const D3DXVECTOR3 p = camera->Position + Position;
    ZK.Math.Transform(ViewPosition, p, ZK.CameraMatrix);
    if (ViewPosition.z <= 0.0f)
        return;
    const D3DXVECTOR2 point = ZK.Math.Project(ViewPosition);
    if (point.x >= 0 && point.x < viewport->Width && point.y >= 0 && point.y < viewport->Height)
        SkyColor = GetBackground(point);
    else
        SkyColor = 1;
}

// Returns the raw pixel in the back buffer's own format, or 0 when the point is outside the
// viewport or the surface cannot be locked.
std::uint32_t ZKLensFlare::GetBackground(D3DXVECTOR2 point) {
    const ZKViewport* viewport = ZK.CurrentViewport;
    if (!viewport || point.x < 0 || point.y < 0 || point.x >= viewport->Width ||
        point.y >= viewport->Height)
        return 0;
    ZKSurface& surface = ZK.BackBufferRenderTarget.Surface;
    int pitch = 0;
    auto* bits = static_cast<const std::uint8_t*>(surface.Lock(&pitch));
    if (!bits)
        return 0;
    const auto row = static_cast<std::size_t>(point.y);
    const auto column = static_cast<std::size_t>(point.x);
    std::uint32_t value = 0;
    // Rows are pitch bytes apart, which may be more than the visible width needs. With a pitch of
    // 3200 and 4-byte pixels, point (10, 2) is at byte 6400 + 40 = 6440.
    const std::uint8_t* line = bits + row * static_cast<std::size_t>(pitch);
    if (ZK.Config.TrueColor) {
        std::memcpy(&value, line + column * 4, 4);
    } else {
        // A 16-bit pixel fills only the low half of the result.
        std::uint16_t pixel;
        std::memcpy(&pixel, line + column * 2, 2);
        value = pixel;
    }
    surface.Unlock();
    return value;
}

} // namespace Zelkor
