// The scroll's picture strip: frame loading, its speed for a given time, the
// slide, and the pieces drawn with the frames cut at the screen's edges by
// their texture coordinates.
#include "UI/Frame/SE_ScrolledPicture.h"

#include <algorithm>
#include <cstdio>

#include "Core/Engine/ZK_Engine.h"
#include "Graphics/ZK_Graphics.h"
#include "Rendering/Textures/ZK_Texture.h"

using Zelkor::ZK;

namespace {

// Alpha below this reference is not drawn: the strip's ragged edges.
constexpr DWORD AlphaReference = 64;

SEScrolledPicture::LoadResult LoadThroughEngine(const std::string& path,
                                                SEScrolledPicture::Frame& frame) {
    if (!ZK.FileSystem.FileExists(path))
        return SEScrolledPicture::LoadResult::Missing;
    Zelkor::ZKTexture* texture = ZK.LoadTexture(path.c_str(), 0);
    if (!texture || texture->Width <= 0 || texture->Height <= 0)
        return SEScrolledPicture::LoadResult::Failed;
    frame.Texture = texture;
    frame.Width = static_cast<float>(texture->Width);
    frame.Height = static_cast<float>(texture->Height);
    return SEScrolledPicture::LoadResult::Loaded;
}

} // namespace

SEScrolledPicture::SEScrolledPicture(const SEScrolledPictureParams& params, float screenWidth,
                                     float screenHeight)
    : m_Params(params), m_fScreenWidth(screenWidth), m_fScreenHeight(screenHeight),
      m_bOwnsTextures(true) {
    Load(LoadThroughEngine);
}

SEScrolledPicture::SEScrolledPicture(const SEScrolledPictureParams& params, float screenWidth,
                                     float screenHeight, const FrameLoader& loader)
    : m_Params(params), m_fScreenWidth(screenWidth), m_fScreenHeight(screenHeight) {
    Load(loader);
}

SEScrolledPicture::~SEScrolledPicture() {
    if (!m_bOwnsTextures)
        return;
    for (const Frame& frame : m_vFrames)
        if (frame.Texture)
            ZK.DeleteResource(frame.Texture);
}

void SEScrolledPicture::Load(const FrameLoader& loader) {
    // Two digits name the frames, so there are at most a hundred.
    for (int k = 0; k < 100; ++k) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "_%02d", k);
        Frame frame;
        const LoadResult result = loader(m_Params.sName + suffix + m_Params.sExtension, frame);
        if (result == LoadResult::Missing)
            break;
        if (result == LoadResult::Failed || frame.Width <= 0.0f || frame.Height <= 0.0f)
            continue;
        m_vFrames.push_back(frame);
        m_fTotalWidth += frame.Width;
    }
    m_bEmpty = m_vFrames.empty();
    if (m_bEmpty)
        return;
    m_fFrameHeight = m_vFrames.front().Height;
    m_fScale = m_Params.fHeightFactor * m_fScreenHeight / m_fFrameHeight;
    m_fScaledWidth = m_fTotalWidth * m_fScale;
    m_fScaledHeight = m_fScale * m_fFrameHeight;
}

float SEScrolledPicture::VisibleWidth() const {
    return m_fScaledWidth -
           static_cast<float>(m_vFrames.size()) * static_cast<float>(m_Params.nOverlap);
}

void SEScrolledPicture::SetTime(float seconds) {
    m_Params.fSpeed = seconds > 0.0f ? -(VisibleWidth() - m_fScreenWidth) / seconds : 0.0f;
    // A strip no wider than the screen does not slide.
    if (m_Params.fSpeed >= 0.0f)
        m_Params.fSpeed = -1.0f;
}

void SEScrolledPicture::Update(float seconds) {
    if (m_bEmpty) {
        m_bFinished = true;
        return;
    }
    const float x = m_Params.fX + m_Params.fSpeed * seconds;
    if (x <= 0.0f && x + VisibleWidth() > m_fScreenWidth)
        m_Params.fX = x;
    else
        m_bFinished = true;
}

std::vector<SEScrolledPicture::Piece> SEScrolledPicture::Layout() const {
    std::vector<Piece> pieces;
    if (m_bEmpty)
        return pieces;
    const std::size_t n = m_vFrames.size();
    const float overlap = static_cast<float>(m_Params.nOverlap);
    const float W = m_fScreenWidth;
    const float top = m_Params.fY, height = m_fScaledHeight;
    // Frames wholly off the left edge are skipped.
    float x = m_Params.fX;
    std::size_t i = 0;
    while (i < n && x + FrameWidth(i) - overlap < 0.0f) {
        x += FrameWidth(i) - overlap;
        ++i;
    }
    if (i == n)
        return pieces;
    float s = x;
    // Frame k, if any, is the one cut by the right edge.
    std::size_t k = i;
    float x2 = x;
    while (k < n && W > x2 + FrameWidth(k) - overlap) {
        x2 += FrameWidth(k) - overlap;
        ++k;
    }
    const float wi = FrameWidth(i);
    const float u0 = -s / wi;
    const float drawn = std::min(wi * (1.0f - u0), W);
    const float u1 = i == k ? std::min(u0 + drawn / wi, 1.0f) : 1.0f;
    pieces.push_back({i, 0.0f, top, drawn, height, u0, u1});
    if (i != k) {
        s += wi - overlap;
        for (std::size_t j = i + 1; j < k; ++j) {
            pieces.push_back({j, s, top, FrameWidth(j), height, 0.0f, 1.0f});
            s += FrameWidth(j) - overlap;
        }
        if (k < n)
            pieces.push_back({k, s, top, W - s, height, 0.0f, (W - s) / FrameWidth(k)});
    }
    return pieces;
}

void SEScrolledPicture::Render() {
    const std::vector<Piece> pieces = Layout();
    if (pieces.empty())
        return;
    // The quads draw with the engine's default render style: its alpha test
    // is what the device gets (states set on the device behind the engine's
    // caches would be undone or left behind).
    Zelkor::ZKRenderStyle& style = ZK.DefaultRenderStyle;
    const std::int32_t reference = style.AlphaRef, function = style.AlphaFunc;
    style.AlphaTestEnable = 1;
    style.AlphaRef = AlphaReference;
    style.AlphaFunc = D3DCMP_GREATEREQUAL;
    for (const Piece& piece : pieces)
        ZK.Graphics.OutTexture(D3DXVECTOR2(piece.X, piece.Y),
                               D3DXVECTOR2(piece.Width, piece.Height),
                               m_vFrames[piece.Frame].Texture, D3DXVECTOR2(piece.U0, 0.0f),
                               D3DXVECTOR2(piece.U1, 1.0f));
    style.AlphaTestEnable = 0;
    style.AlphaRef = reference;
    style.AlphaFunc = function;
    style.SetActive();
}
