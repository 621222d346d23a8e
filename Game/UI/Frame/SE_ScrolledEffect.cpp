// The scroll effect: its configuration file, the start of picture and text,
// and the end that hands over to the next level.
#include "UI/Frame/SE_ScrolledEffect.h"

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "UI/Frame/BL_GameUI.h"

using Zelkor::ZK;

namespace {

// The log and the message box get separate texts. Callers still clean up and return false
// afterwards, so they do not rely on this call ending the program.
void ReportFatal(const std::string& engineLog, const std::string& text) {
    BL_Util::LogMessage(engineLog);
    ZK.FatalError(text.c_str(), "Error");
}

} // namespace

// Both failures return before the first assignment to config, so the caller's values are untouched
// when this returns false.
bool SEScrolledEffect::ReadScrollConfig(const std::string& path, SEScrollConfig& config) {
    std::unique_ptr<TXMLDoc> document(TXMLDoc::CreateFromFile(path));
    if (!document) {
        BL_Util::GetMainLog().Error("Impossible to read picture scroll config file: %s",
                                    path.c_str());
        const std::string text = "Impossible to read picture scroll config file: " + path;
        ReportFatal(text, text);
        return false;
    }
    TXMLNode* root = document->GetRoot("ScrollConfig");
    if (!root) {
        BL_Util::GetMainLog().Error("No root tag <ScrollConfig> in config file: %s", path.c_str());
        ReportFatal("no root tag in config file see main_log",
                    "no root tag in config file see main_log");
        return false;
    }
    config.sPictureFile =
        g_GameSettings.MakeRootPath(root->GetChildAttribute("sPictureFile", "id", ""));
    config.sTextFile = g_GameSettings.MakeRootPath(root->GetChildAttribute("sTextFile", "id", ""));
    config.fPictureTime = root->GetChildFloat("fPictureTime", 10.0f);
    // The picture time is the fallback, so it must be read first: a file with only fPictureTime 30
    // gives 30 for both, and one with neither gives 10.
    config.fTextTime = root->GetChildFloat("fTextTime", config.fPictureTime);
    config.fFadeZoneFactor = root->GetChildFloat("fFadeZoneFactor", 0.1f);
    return true;
}

bool SEScrolledEffect::LoadScrollConfig(const std::string& path) {
    SEScrollConfig config;
    if (!ReadScrollConfig(path, config)) {
        // Nothing can be shown: the scroll ends at its first update.
        Destroy();
        m_bFailed = true;
        return false;
    }
    return Start(config);
}

// Any running scroll is dropped first. Each failure below leaves neither picture nor text and sets
// m_bFailed after Destroy(), so that the next Update() still requests the end and the game does
// not wait on an empty scroll.
bool SEScrolledEffect::Start(const SEScrollConfig& config) {
    Destroy();
    m_bFailed = false;
    SEScrolledPictureParams picture;
    picture.sName = config.sPictureFile;
    picture.sExtension = ".dds";
    // With a frame loader set, the textures stay with whoever supplied it; without one, the
    // picture loads them through the engine and deletes them itself.
    m_pPicture = m_FrameLoader ? std::make_unique<SEScrolledPicture>(picture, m_fScreenWidth,
                                                                     m_fScreenHeight, m_FrameLoader)
                               : std::make_unique<SEScrolledPicture>(picture, m_fScreenWidth,
                                                                     m_fScreenHeight);
    if (m_pPicture->IsEmpty()) {
        BL_Util::GetMainLog().Error("SEScrolledEffect::Start Error in SEScrolledPicture class - "
                                    "may be file %s_00.dds not exist ?",
                                    picture.sName.c_str());
        ReportFatal("error in SEScrolledPicture", "error in SEScrolledPicture");
        Destroy();
        m_bFailed = true;
        return false;
    }
    // Only possible once the frames are loaded, as the speed comes from the strip's visible width.
    m_pPicture->SetTime(config.fPictureTime);

    SEScrolledTextParams band;
    band.pFont = m_pFont;
    band.fLeft = m_fScreenWidth * 0.25f;
    // The band starts 20 pixels inside the picture's lower edge and runs to the bottom of the
    // screen. On a height of 768 with the default height factor 0.8, the picture is 614.4 high, so
    // the band starts at 594.4 and is 173.6 high; a fade factor of 0.1 makes the zone 17.36.
    band.fTop = m_pPicture->VisibleHeight() - 20.0f;
    band.fWidth = m_fScreenWidth * 0.5f;
    band.fHeight = m_fScreenHeight - band.fTop;
    band.fFadeZone = band.fHeight * config.fFadeZoneFactor;
    // Stays in force only if the configured text time is not positive; otherwise SetTime() below
    // replaces it.
    band.fSpeed = 8.0f;
    band.dwBackColour = 0xFF000000u;
    band.dwColour = 0xFFFFFFFFu;
    m_pText = std::make_unique<SEScrolledText>(band);
    m_pText->LoadTextFile(config.sTextFile);
    if (m_pText->IsEmpty()) {
        BL_Util::GetMainLog().Error("SEScrolledEffect::Start Error in SEScrolledText class - may "
                                    "be file %s_00.dds not exist ?",
                                    config.sTextFile.c_str());
        ReportFatal("error in SEScrolledText", "error in SEScrolledText");
        Destroy();
        m_bFailed = true;
        return false;
    }
    // Must follow the loading, because the speed depends on the height of the wrapped text.
    m_pText->SetTime(config.fTextTime);
    return true;
}

// The text alone decides when the scroll is over; a picture that has finished sliding just stands
// still until then.
bool SEScrolledEffect::Update(float seconds) {
    if (m_bFailed) {
        // A scroll that could not start ends at once, with its level request.
        m_bFailed = false;
        End();
        return true;
    }
    if (m_pPicture)
        m_pPicture->Update(seconds);
    if (!m_pText)
        return false;
    m_pText->Update(seconds);
    if (!m_pText->IsFinished())
        return false;
    End();
    return true;
}

// Every game state other than the intro scroll is treated as the final scroll. Without a game
// interface there is nobody to hand over to, so only the picture and text are freed.
void SEScrolledEffect::End() {
    if (g_GameUI && g_GameUI->GetState() == BLGameUI::UIStateIntroScroll)
        g_GameUI->EndIntroScroll();
    else if (g_GameUI)
        g_GameUI->EndFinalScroll();
    else
        Destroy();
}

// The picture goes first because the text band overlaps its lower edge and the lines must lie on
// top.
void SEScrolledEffect::Render() {
    if (m_pPicture)
        m_pPicture->Render();
    if (m_pText)
        m_pText->Render();
}

// May be called repeatedly. It leaves m_bFailed alone, so callers set that flag themselves.
void SEScrolledEffect::Destroy() {
    m_pPicture.reset();
    m_pText.reset();
}
