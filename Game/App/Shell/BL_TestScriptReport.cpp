// The state report of the test script's "report" and "until" steps: what the
// game interface shows and where the level and the network game stand, one
// fact a line, so that a test driving the menus of two programs can wait on
// and check what each of them reached. Layout beside Report in BL_TestScript.h.
#include <cstdio>
#include <sstream>

#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "App/Shell/BL_TestScript.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Logic/Match/BL_Player.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "System/Win32.h"
#include "UI/Frame/BL_GameUI.h"

namespace BLTestScript {

namespace {

// A text on one line of the report, in UTF-8.
std::string OneLine(const std::string& text) {
    std::string line = Platform::Cp1251ToUtf8(text);
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return line;
}

} // namespace

std::string Report(const std::vector<BLPaintedText>& painted) {
    std::ostringstream out;
    out << "state " << (g_GameUI ? g_GameUI->GetState() : -1) << '\n';
    out << "level " << g_GameSettings.LevelName << '\n';
    const int mode = g_pGameApp ? g_pGameApp->BLNetMode : 0;
    const int endpoint = g_pBLNetServer   ? g_pBLNetServer->GetState()
                         : g_pBLNetClient ? g_pBLNetClient->GetState()
                                          : -1;
    out << "net " << mode << ' ' << endpoint << '\n';
    const BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    out << "side " << (local ? local->m_iCombatSide : -1) << '\n';
    if (g_GameUI) {
        const BLPregameInterface& menus = g_GameUI->m_Pregame;
        out << "connected " << (menus.NetEnv().HostConnected() ? 1 : 0) << '\n';
        out << "ok " << (menus.m_pBtnOptionsOk && menus.m_pBtnOptionsOk->Selectable ? 1 : 0)
            << '\n';
        for (int k = 0; k < BLPregameInterface::NumServers; ++k) {
            const Zelkor::ZKGUICheckbox* button = menus.m_apServerButtons[k];
            if (menus.IsServerEntryEmpty(k) || !button)
                continue;
            out << "entry " << k << ' ' << (button->Selectable ? 1 : 0) << ' '
                << (button->Ticked ? 1 : 0) << ' ' << menus.m_asServerAddresses[k] << ' '
                << OneLine(menus.m_asServerNames[k]) << '\n';
        }
        const bool box = menus.m_pDialogWindow && menus.m_pDialogWindow->Visible;
        out << "box " << (box ? 1 : 0) << ' ' << (box ? OneLine(menus.m_sDialogText) : "") << '\n';
    }
    for (const BLPaintedText& text : painted) {
        char colour[9];
        std::snprintf(colour, sizeof colour, "%08X", text.Colour);
        out << "painted " << colour << ' ' << OneLine(text.Text) << '\n';
    }
    return out.str();
}

} // namespace BLTestScript
