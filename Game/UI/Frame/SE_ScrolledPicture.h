// The picture strip of the intro and final scrolls: numbered frame images side
// by side, overlapping by a few pixels, sliding to the left until the strip's
// right end reaches the screen's right edge.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Zelkor {
class ZKTexture;
}

struct SEScrolledPictureParams {
    std::string sName;      // base name; frames are sName + "_%02d" + sExtension
    std::string sExtension; // with its dot
    float fSpeed = -12.0f;  // pixels per second, negative: to the left
    float fX = 0.0f, fY = 0.0f;
    int nOverlap = 1;
    float fHeightFactor = 0.8f; // strip height over screen height
};

class SEScrolledPicture {
public:
    struct Frame {
        Zelkor::ZKTexture* Texture = nullptr;
        float Width = 0.0f, Height = 0.0f; // texture size in pixels
    };
    enum class LoadResult { Missing, Failed, Loaded };
    // Loads one frame file: Missing ends the numbering, Failed skips it.
    using FrameLoader = std::function<LoadResult(const std::string& path, Frame& frame)>;

    // One drawn piece: screen rectangle and the texture part it shows.
    struct Piece {
        std::size_t Frame = 0;
        float X = 0.0f, Y = 0.0f, Width = 0.0f, Height = 0.0f;
        float U0 = 0.0f, U1 = 1.0f;
    };

    // Loads the frames through the engine.
    SEScrolledPicture(const SEScrolledPictureParams& params, float screenWidth, float screenHeight);
    SEScrolledPicture(const SEScrolledPictureParams& params, float screenWidth, float screenHeight,
                      const FrameLoader& loader);
    ~SEScrolledPicture();
    SEScrolledPicture(const SEScrolledPicture&) = delete;
    SEScrolledPicture& operator=(const SEScrolledPicture&) = delete;

    bool IsEmpty() const { return m_bEmpty; }
    bool IsFinished() const { return m_bFinished; }
    // The on-screen width with the overlaps taken off.
    float VisibleWidth() const;
    float VisibleHeight() const { return m_fScaledHeight; }
    void SetTime(float seconds);
    void Update(float seconds);
    // The pieces one frame draws, left to right.
    std::vector<Piece> Layout() const;
    void Render();

    SEScrolledPictureParams m_Params;
    std::vector<Frame> m_vFrames;
    float m_fTotalWidth = 0.0f;
    float m_fFrameHeight = 0.0f;
    float m_fScaledWidth = 0.0f, m_fScaledHeight = 0.0f;
    float m_fScale = 0.0f;
    bool m_bEmpty = true;
    bool m_bFinished = false;

private:
    void Load(const FrameLoader& loader);
    float FrameWidth(std::size_t i) const { return m_vFrames[i].Width * m_fScale; }
    float m_fScreenWidth, m_fScreenHeight;
    bool m_bOwnsTextures = false;
};
