// The intro and final scrolls: a configuration file ("ScrollConfig") names the
// picture frames and the text file and their times; the effect owns the strip
// and the rising text and ends the scroll when the text has passed.
#pragma once

#include <memory>
#include <string>

#include "UI/Frame/SE_ScrolledPicture.h"
#include "UI/Frame/SE_ScrolledText.h"

struct SEScrollConfig {
    std::string sTextFile;    // full path
    std::string sPictureFile; // full path without the frame suffix
    float fPictureTime = 10.0f;
    float fTextTime = 10.0f;
    float fFadeZoneFactor = 0.1f;
};

class SEScrolledEffect {
public:
    // Reads the configuration and starts; a bad file is reported as fatal
    // and returns false.
    bool LoadScrollConfig(const std::string& path);
    static bool ReadScrollConfig(const std::string& path, SEScrollConfig& config);
    // Builds picture and text; false (after the report) when either has
    // nothing to show.
    bool Start(const SEScrollConfig& config);
    // Moves both; true once the text has passed (or nothing could start),
    // after which the scroll's end has been requested.
    bool Update(float seconds);
    void Render();
    void Destroy();

    // The screen size and the text font; set before starting.
    float m_fScreenWidth = 1024.0f, m_fScreenHeight = 768.0f;
    Zelkor::ZKXFont* m_pFont = nullptr;
    // The frame loader for the picture; null: through the engine.
    SEScrolledPicture::FrameLoader m_FrameLoader;
    std::unique_ptr<SEScrolledPicture> m_pPicture;
    std::unique_ptr<SEScrolledText> m_pText;
    bool m_bFailed = false;

private:
    void End();
};
