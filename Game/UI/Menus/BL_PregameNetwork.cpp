// The network game screens of the pre-game interface: the network menu, the
// join screen with its server list (filled by a local-network ping or, never
// by a menu, from the lobby server), the create screen where the host picks
// map and side and waits for the other player; and their painters. The
// reader of the search's answers is in BL_LanSearch.cpp.
#include "UI/Menus/BL_PregameNetwork.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Font/D3DX9Font.h"
#include "Net/RakPeer.h"
#include "Net/TcpSocket.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "System/Win32.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Menus/BL_PregameElements.h"
#include "UI/Menus/BL_PregameInterface.h"

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;
using Zelkor::ZKGUIElement;

// CreateNetworkScreens sets this to the number of map templates found and then bounds its map
// button loop with it. It stays 0 when g_GameUI is null, so that loop can use g_GameUI without
// testing it again.
int g_NumNetworkMaps = 0;

namespace {

using PregameElements::Check;
using PregameElements::IsChecked;
using PregameElements::IsHovered;
using PregameElements::Show;

// What the entries show before a search fills them.
constexpr const char* DefaultEntryAddress = "127.0.0.1";
// No vertical centring: the text starts at the top of its rectangle, which is why the title
// painters move the rectangle itself down.
constexpr unsigned TextCentredNoClip = DT_CENTER | DT_NOCLIP;
constexpr unsigned TextCentredMiddle = DT_CENTER | DT_VCENTER | DT_NOCLIP;
// Each key names both a button template and the caption painted on that button. Its position is
// also the index into m_apNetworkMenuButtons, so the order must agree with BtnNetworkCreate,
// BtnNetworkJoin and BtnNetworkBack.
constexpr const char* NetworkMenuKeys[] = {"HUDBtnNetworkCreate", "HUDBtnNetworkJoin",
                                           "HUDBtnNetworkBack"};

// The cast matters where plain char is signed: byte 0xE9 would read as -23, fall below 0x20 and be
// taken for a control character. Bytes from 0x80 up are let through.
bool IsControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Map numbers start at 1 and are padded to two digits: 1 gives HUDTxtCreateGameMap01. Callers
// holding a zero-based button index must add one.
std::string MapKey(int n) {
    char key[32];
    std::snprintf(key, sizeof key, "HUDTxtCreateGameMap%02d", n);
    return key;
}

// Turns position and size into the left, top, right, bottom order the text calls take: an element
// at 180, 95 sized 27 by 27 gives 180, 95, 207, 122.
void Rect(const ZKGUIElement* element, int rect[4]) {
    rect[0] = element->x;
    rect[1] = element->y;
    rect[2] = element->x + element->Width;
    rect[3] = element->y + element->Height;
}

} // namespace

// ---- Construction ----

void BLPregameInterface::CreateNetworkScreens(float W, float H) {
    m_vNetworkMapNames.clear();
    // Maps are counted by probing consecutive keys until one is missing, so a gap ends the list:
    // templates 01, 02 and 04 yield two maps. With no g_GameUI the loop never starts and the list
    // stays empty.
    for (int n = 1; g_GameUI; ++n) {
        const BLUITemplate* map = g_GameUI->FindUITemplate(MapKey(n), false);
        if (!map)
            break;
        m_vNetworkMapNames.push_back(map->Text);
    }
    g_NumNetworkMaps = static_cast<int>(m_vNetworkMapNames.size());

    for (int i = 0; i < 3; ++i) {
        ZKGUICheckbox* button =
            g_GameUI ? g_GameUI->CreateTemplateButton(NetworkMenuKeys[i]) : nullptr;
        if (button) {
            // The handler gets this object back as its user pointer, so the object must outlive
            // any click on the button.
            button->SetOnClickNative(&OnNetworkButton, this);
            button->SetSelectable(1);
            button->Visible = 0;
            button->FadeStep = FadeRate;
        }
        // A button that could not be made is stored as null, so every user of this array has to
        // test its slot.
        m_apNetworkMenuButtons[i] = button;
    }
    // Shared by the map list and the server list, which use the same template. The button starts
    // hidden and ShowNetworkScreen or ResetEntries brings it up later; null is returned if none
    // could be made.
    auto listButton = [&](int x, int y) {
        ZKGUICheckbox* button =
            g_GameUI ? g_GameUI->CreateTemplateButton("HUDBtnLoadSave") : nullptr;
        if (button) {
            button->SetOnClickNative(&OnNetworkButton, this);
            button->SetSelectable(1);
            button->Visible = 0;
            button->SetPosition(x, y);
        }
        return button;
    };
    // Left edge of a column 350 wide around the screen's centre: for W = 1024 it is 337. The
    // refresh button starts at W / 2 + 53 and is 122 wide, so it ends at the column's right edge,
    // W / 2 + 175.
    const int left = static_cast<int>(W / 2.0f - 175.0f);
    m_vMapButtons.clear();
    for (int j = 0; j < g_NumNetworkMaps; ++j) {
        const BLUITemplate* look = g_GameUI->FindUITemplate("HUDBtnLoadSave", false);
        // The template's own height is the row step, so the map buttons stack without gaps.
        const int h = look ? look->Height : 0;
        // The position in m_vMapButtons stands for the map: OnNetworkPageButton turns index 0 back
        // into map 01, and PaintCreateGame takes the name at the same index.
        if (ZKGUICheckbox* button = listButton(left, static_cast<int>(H / 2.0f - 30.0f) + j * h))
            m_vMapButtons.push_back(button);
    }
    // Rows are 40 apart, starting 110 above the centre: for H = 768 the first three tops are 274,
    // 314 and 354.
    for (int k = 0; k < NumServers; ++k)
        m_apServerButtons[k] = listButton(left, static_cast<int>(H / 2.0f - 110.0f) + 40 * k);

    auto box = [&](const char* checked, const char* normal, const char* hover, int x, int y, int w,
                   int h) {
        ZKGUICheckbox* made = ZK.GUI.CheckboxCreate("HUDBtnNetworkInputIP", checked, normal, hover,
                                                    x, y, w, h, 10, 0);
        if (made) {
            made->SetOnClickNative(&OnNetworkButton, this);
            made->SetSelectable(1);
            made->Visible = 0;
        }
        return made;
    };
    const int buttonsY = static_cast<int>(H / 2.0f - 165.0f);
    m_pBtnInputIP = box("Common/button_active.tga", "Common/button.tga", "Common/button_active.tga",
                        left, buttonsY, 122, 33);
    m_pBtnRefresh = box("Common/button_active.tga", "Common/button.tga", "Common/button_active.tga",
                        static_cast<int>(W / 2.0f + 53.0f), buttonsY, 122, 33);
    // The side boxes are placed relative to the options background, so it must exist before this
    // method runs; otherwise they are measured from the screen's corner.
    const int fx = m_pOptionsBackground ? m_pOptionsBackground->x : 0;
    const int fy = m_pOptionsBackground ? m_pOptionsBackground->y : 0;
    // The loop index is the side, matching SideHumans and SideDemons. The two boxes sit 95 and 120
    // below the top of the frame.
    for (int side = 0; side < 2; ++side) {
        ZKGUICheckbox* made = ZK.GUI.CheckboxCreate("HUDBtnNetworkAligment", "Common/checked.tga",
                                                    "Common/check.tga", "Common/check_active.tga",
                                                    fx + 180, fy + 95 + 25 * side, 27, 27, 10, 0);
        if (made) {
            made->SetOnClickNative(&OnNetworkButton, this);
            made->SetSelectable(1);
            made->Visible = 0;
        }
        m_apSideBoxes[side] = made;
    }
    for (int k = 0; k < NumServers; ++k) {
        // This template text doubles as the mark of a free entry: IsServerEntryEmpty compares
        // against it, so whatever clears an entry must write exactly this text.
        m_asServerNames[k] = TemplateText("HUDTxtEmpty");
        m_asServerAddresses[k] = DefaultEntryAddress;
    }
}

// ---- Screens ----

void BLPregameInterface::HideNetworkScreens() {
    for (ZKGUICheckbox* button : m_apNetworkMenuButtons)
        if (button)
            button->Hide();
    for (ZKGUICheckbox* button : m_vMapButtons) {
        // Unchecking as well as hiding drops the old choice, so a screen opened again does not
        // start with a stale selection. The side boxes need no such step because ShowNetworkScreen
        // sets both each time.
        Check(button, false);
        Show(button, false);
    }
    for (ZKGUICheckbox* button : m_apServerButtons) {
        Check(button, false);
        Show(button, false);
    }
    for (ZKGUICheckbox* box : m_apSideBoxes)
        Show(box, false);
    Show(m_pBtnInputIP, false);
    Show(m_pBtnRefresh, false);
}

// Only brings up the controls of the given screen and hides nothing, so those of the previous
// screen must already have gone through HideNetworkScreens.
void BLPregameInterface::ShowNetworkScreen(int screen) {
    switch (screen) {
    case BL_UI_NETWORK:
        for (ZKGUICheckbox* button : m_apNetworkMenuButtons)
            if (button)
                button->Show();
        break;
    case BL_UI_JOIN_GAME:
        Show(m_pBtnRefresh, true);
        Show(m_pBtnInputIP, true);
        // Both ways begin with ResetEntries, which is what makes the server buttons visible; they
        // are not shown here.
        if (m_bLobbyList)
            ListLobbyGames();
        else
            SearchLanGames();
        break;
    case BL_UI_CREATE_GAME:
        for (std::size_t j = 0; j < m_vMapButtons.size(); ++j) {
            Show(m_vMapButtons[j], true);
            // The first map and the human side are preselected, so the host can press OK without
            // choosing anything.
            Check(m_vMapButtons[j], j == 0);
        }
        for (int side = 0; side < 2; ++side) {
            Show(m_apSideBoxes[side], true);
            Check(m_apSideBoxes[side], side == SideHumans);
        }
        break;
    default:
        break;
    }
}

bool BLPregameInterface::IsServerEntryEmpty(int k) const {
    // The range tests come first, so a bad index never reaches the array.
    return k < 0 || k >= NumServers || m_asServerNames[k] == TemplateText("HUDTxtEmpty");
}

// The seven entries shown, disabled, empty, at the given address.
static void ResetEntries(BLPregameInterface& p, const std::string& address) {
    for (int k = 0; k < BLPregameInterface::NumServers; ++k) {
        if (ZKGUICheckbox* button = p.m_apServerButtons[k]) {
            button->Visible = 1;
            // An entry becomes selectable again only when a search or the lobby list fills it.
            button->SetSelectable(0);
        }
        p.m_asServerNames[k] = BLPregameInterface::TemplateText("HUDTxtEmpty");
        p.m_asServerAddresses[k] = address;
    }
}

// Starts a search and returns at once; PollLanSearch collects the answers and ends it. The running
// search is stopped first because m_pSearchClient holds a single client, and overwriting it would
// lose the old one.
void BLPregameInterface::SearchLanGames() {
    StopLanSearch();
    ResetEntries(*this, DefaultEntryAddress);
    RakClientInterface* client = NetEnv().CreateSearchClient();
    // StopLanSearch has already cleared m_pSearchClient, so after this return PollLanSearch does
    // nothing and the entries stay empty.
    if (!client)
        return;
    std::string host;
    unsigned short port = BLLanSearch::DefaultPort;
    NetEnv().SearchTarget(host, port);
    client->PingServer(host.c_str(), port, 0, true);
    // The answers are taken on the following frames: the menu keeps moving.
    m_pSearchClient = client;
    m_uSearchStart = RakNet::GetTime();
    m_iSearchFilled = 0;
}

// Does nothing unless a search is running. The time passed in must come from the same clock as
// m_uSearchStart, RakNet::GetTime. A start of 0xFFFFFFF0 and a current time of 0x10 give 32
// elapsed, despite the wrap.
void BLPregameInterface::PollLanSearch(unsigned int now) {
    RakClientInterface* client = m_pSearchClient;
    if (!client)
        return;
    // Takes all waiting packets in one call, up to the entry limit. MaxEntries must not exceed
    // NumServers, since the fill count directly indexes the entry arrays.
    while (m_iSearchFilled < BLLanSearch::MaxEntries) {
        Packet* packet = client->Receive();
        if (!packet)
            break;
        BLLanSearch::Pong pong;
        if (BLLanSearch::ReadPong(packet->data, packet->length, RakNet::GetTime(), pong)) {
            const auto k = static_cast<std::size_t>(m_iSearchFilled);
            m_asServerNames[k] = BLLanSearch::EntryText(pong);
            m_asServerAddresses[k] = PlayerIDToDottedIP(packet->playerId);
            if (m_apServerButtons[k])
                m_apServerButtons[k]->SetSelectable(1);
            // Counted only for a readable answer, so other packets do not use up an entry and the
            // list has no holes.
            ++m_iSearchFilled;
        }
        // Every received packet goes back to its client, readable or not. This has to happen
        // before StopLanSearch destroys that client, hence the stop after the loop.
        client->DeallocatePacket(packet);
    }
    // Unsigned: right across the clock's wrap.
    if (m_iSearchFilled >= BLLanSearch::MaxEntries || now - m_uSearchStart >= BLLanSearch::WaitMs)
        StopLanSearch();
}

void BLPregameInterface::StopLanSearch() {
    if (RakClientInterface* client = m_pSearchClient) {
        // Cleared before the client is destroyed, so the member never points at a dead client.
        // Calling this with no search running is harmless.
        m_pSearchClient = nullptr;
        NetEnv().DestroySearchClient(client);
    }
}

void BLPregameInterface::ListLobbyGames() {
    ResetEntries(*this, "127.0.0.1");
    std::vector<std::string> names;
    // On failure the entries keep the empty state just given to them by ResetEntries.
    if (!NetEnv().RequestLobbyList(names))
        return;
    // Names beyond the last entry are dropped; with fewer names the remaining entries stay empty
    // and unselectable.
    for (int k = 0; k < NumServers && k < static_cast<int>(names.size()); ++k) {
        m_asServerNames[k] = names[k];
        if (m_apServerButtons[k])
            m_apServerButtons[k]->SetSelectable(1);
    }
}

// ---- Typed names and addresses ----

bool BLPregameInterface::IsAcceptableGameName(const std::string& name) {
    // Accepts 1 to 17 bytes, none of them a control byte. The length counts bytes, not characters,
    // so multi-byte text reaches the limit sooner.
    return !name.empty() && name.size() <= 17 &&
           std::none_of(name.begin(), name.end(), IsControlByte);
}

bool BLPregameInterface::IsAcceptableAddress(const std::string& address) {
    return Platform::Net::IsAddressText(address);
}

// ---- Clicks ----

void BLPregameInterface::OnNetworkButton(void* element, void* user) {
    auto* self = static_cast<BLPregameInterface*>(user);
    // Button slots may be null, so a null element must be turned away here or it would match the
    // first missing button below.
    if (!self || !element)
        return;
    self->Env().PlayClick();
    // Read before any SetScreen call, so the branches below judge the click by the screen it was
    // made on.
    const int state = self->State();
    const auto& menu = self->m_apNetworkMenuButtons;
    if (element == menu[BtnNetworkBack]) {
        self->SetScreen(BL_UI_NONE);
    } else if (element == menu[BtnNetworkJoin]) {
        self->SetScreen(BL_UI_JOIN_GAME);
    } else if (element == menu[BtnNetworkCreate]) {
        // The state stays: the box's OK starts the host with the typed name.
        self->OpenInputBox("HUDTxtEditBoxCreate", "");
    } else if (element == self->m_apSideBoxes[SideHumans] ||
               element == self->m_apSideBoxes[SideDemons]) {
        // Works as a radio pair: the clicked box is checked and the other cleared, and clicking
        // the checked one leaves it checked.
        for (ZKGUICheckbox* box : self->m_apSideBoxes)
            Check(box, box == element);
    } else if (element == self->m_pBtnInputIP) {
        self->SetScreen(BL_UI_ENTER_ADDRESS);
        self->OpenInputBox("HUDTxtEditBoxJoin", "");
    } else if (element == self->m_pBtnRefresh) {
        if (state == BL_UI_JOIN_GAME)
            self->SearchLanGames();
        else
            self->ListLobbyGames();
    } else if (state == BL_UI_CREATE_GAME &&
               std::find(self->m_vMapButtons.begin(), self->m_vMapButtons.end(), element) !=
                   self->m_vMapButtons.end()) {
        for (ZKGUICheckbox* button : self->m_vMapButtons)
            Check(button, button == element);
    } else if (state == BL_UI_JOIN_GAME &&
               std::find(self->m_apServerButtons.begin(), self->m_apServerButtons.end(), element) !=
                   self->m_apServerButtons.end()) {
        for (ZKGUICheckbox* button : self->m_apServerButtons)
            Check(button, button == element);
        // Choosing an entry is what enables OK on the join screen; PaintJoinGame draws it in the
        // disabled colour until it is selectable.
        if (self->m_pBtnOptionsOk)
            self->m_pBtnOptionsOk->SetSelectable(1);
    }
}

// Returns false only when neither the join nor the create screen is up. On those two screens it
// returns true for any button, even null or one it does not act on.
bool BLPregameInterface::OnNetworkPageButton(ZKGUIElement* button) {
    const int state = State();
    if (state != BL_UI_JOIN_GAME && state != BL_UI_CREATE_GAME)
        return false;
    if (!button)
        return true;
    if (button == m_pBtnOptionsCancel) {
        // The condition groups as (join or in main menu): cancelling a join returns to the network
        // menu from anywhere, while cancelling a create does so only in the main menu and
        // otherwise closes the interface screen.
        SetScreen(state == BL_UI_JOIN_GAME || Env().InMainMenu() ? BL_UI_NETWORK : BL_UI_NONE);
        return true;
    }
    if (button != m_pBtnOptionsOk)
        return true;
    if (state == BL_UI_JOIN_GAME) {
        int k = 0;
        while (k < NumServers && !IsChecked(m_apServerButtons[k]))
            ++k;
        // A checked entry can still be empty: refreshing clears the texts but not the check marks.
        // OK then does nothing.
        if (k == NumServers || IsServerEntryEmpty(k))
            return true;
        if (Env().StartClient(m_asServerAddresses[k])) {
            SetScreen(BL_UI_SERVER_WAITING);
            if (g_GameUI)
                g_GameUI->ShowMessageBox(TemplateText("HUDTxtMsgBoxServerWaiting"), 0);
        } else if (g_GameUI) {
            // The join screen stays drawn behind the box.
            g_GameUI->SetState(BL_UI_CONNECTION_ERROR);
            g_GameUI->ShowMessageBox(TemplateText("HUDTxtMsgBoxConnectionError"), 0);
        }
        return true;
    }
    // The level cannot be started before the other player has connected. PaintCreateGame greys OK
    // by the same test.
    if (!NetEnv().HostConnected())
        return true;
    int map = 0;
    const int maps = static_cast<int>(m_vMapButtons.size());
    while (map < maps && !IsChecked(m_vMapButtons[map]))
        ++map;
    const BLUITemplate* level =
        map < maps && g_GameUI ? g_GameUI->FindUITemplate(MapKey(map + 1), false) : nullptr;
    // Reached when no map is checked, its template is not found or there is no g_GameUI: the
    // screen is left without requesting a level.
    if (!level) {
        SetScreen(Env().InMainMenu() ? BL_UI_NETWORK : BL_UI_NONE);
        return true;
    }
    // The template's Text is the name shown in the list, while its UserString is what identifies
    // the level here. The side is passed as one flag, true for humans; unchecked means demons.
    NetEnv().RequestNetworkLevel(level->UserString, IsChecked(m_apSideBoxes[SideHumans]));
    return true;
}

// ---- Painting ----

void BLPregameInterface::PaintNetworkScreen(int state) {
    if (state == BL_UI_NETWORK)
        PaintNetworkMenu();
    else if (state == BL_UI_JOIN_GAME)
        PaintJoinGame();
    else if (state == BL_UI_CREATE_GAME)
        PaintCreateGame();
}

void BLPregameInterface::PaintNetworkMenu() {
    Zelkor::ZKXFont* big = g_GameUI ? g_GameUI->GetFont(29) : nullptr;
    // All three captions borrow this button's x and width, so they share one centre line whatever
    // the other widths are. Without it nothing is painted.
    const ZKGUICheckbox* create = m_apNetworkMenuButtons[BtnNetworkCreate];
    if (!create)
        return;
    for (int i = 0; i < 3; ++i) {
        const ZKGUICheckbox* button = m_apNetworkMenuButtons[i];
        if (!button)
            continue;
        const int rect[4] = {create->x, button->y, create->x + create->Width,
                             button->y + button->Height};
        Env().DrawText(big, TemplateText(NetworkMenuKeys[i]), rect, TextCentredMiddle,
                       IsHovered(button) ? Highlight : Normal, Shadow, 2);
    }
}

void BLPregameInterface::PaintJoinGame() {
    if (m_pOptionsBackground) {
        int title[4];
        Rect(m_pOptionsBackground, title);
        // Top and bottom move together, shifting the title down 50 while keeping the rectangle's
        // height.
        title[1] += 50;
        title[3] += 50;
        Env().DrawText(m_pEditFont, TemplateText("HUDTxtJoinGameTitle"), title, TextCentredNoClip,
                       Normal, Shadow, 1);
    }
    auto caption = [&](const ZKGUIElement* button, const char* key, std::uint32_t colour) {
        if (!button)
            return;
        int rect[4];
        Rect(button, rect);
        Env().DrawText(m_pEditFont, TemplateText(key), rect, TextCentredMiddle, colour, 0, 0);
    };
    const ZKGUICheckbox* ok = m_pBtnOptionsOk;
    // Being unselectable wins over being hovered, so a disabled OK does not light up under the
    // cursor.
    caption(ok, "HUDTxtOk", ok && !ok->Selectable ? Disabled : IsHovered(ok) ? Checked : Normal);
    caption(m_pBtnOptionsCancel, "HUDTxtCancel", IsHovered(m_pBtnOptionsCancel) ? Checked : Normal);
    caption(m_pBtnInputIP, "HUDTxtJoinGameInputIP", IsHovered(m_pBtnInputIP) ? Checked : Normal);
    caption(m_pBtnRefresh, "HUDTxtJoinGameRefresh", IsHovered(m_pBtnRefresh) ? Checked : Normal);
    const ZKGUICheckbox* first = m_apServerButtons[0];
    if (!first)
        return;
    for (int k = 0; k < NumServers; ++k) {
        const ZKGUICheckbox* button = m_apServerButtons[k];
        // An empty entry's button remains visible but gets no text.
        if (!button || IsServerEntryEmpty(k))
            continue;
        const int rect[4] = {first->x, button->y, first->x + first->Width,
                             button->y + button->Height};
        Env().DrawText(m_pEditFont, m_asServerNames[k], rect, TextCentredMiddle,
                       EntryColour(button), 0, 0);
    }
}

void BLPregameInterface::PaintCreateGame() {
    const ZKGUIElement* frame = m_pOptionsBackground;
    if (!frame)
        return;
    int title[4];
    Rect(frame, title);
    title[1] += 50;
    title[3] += 50;
    Env().DrawText(m_pEditFont, TemplateText("HUDTxtCreateGameTitle") + " " + NetEnv().HostedName(),
                   title, TextCentredNoClip, Normal, 0, 0);
    // Asked once per paint, so the colour of OK and the status line below cannot disagree within a
    // frame.
    const bool connected = NetEnv().HostConnected();
    int rect[4];
    if (const ZKGUICheckbox* ok = m_pBtnOptionsOk) {
        Rect(ok, rect);
        Env().DrawText(m_pEditFont, TemplateText("HUDTxtOk"), rect, TextCentredMiddle,
                       !connected      ? Disabled
                       : IsHovered(ok) ? Checked
                                       : Normal,
                       0, 0);
    }
    if (const ZKGUICheckbox* cancel = m_pBtnOptionsCancel) {
        Rect(cancel, rect);
        Env().DrawText(m_pEditFont, TemplateText("HUDTxtCancel"), rect, TextCentredMiddle,
                       IsHovered(cancel) ? Checked : Normal, 0, 0);
    }
    const int fx = frame->x, fy = frame->y, right = frame->x + frame->Width,
              bottom = frame->y + frame->Height;
    // Text starts at the rectangle's top left, 30 inside the frame; with no clipping, the right
    // and bottom edges do not cut it.
    auto label = [&](const std::string& text, int y, std::uint32_t colour) {
        const int at[4] = {fx + 30, y, right, bottom};
        Env().DrawText(m_pEditFont, text, at, DT_NOCLIP, colour, 0, 0);
    };
    // Five below the box's top lines the text up with its 27 high box: the labels land 100 and 125
    // below the frame's top.
    if (m_apSideBoxes[SideHumans])
        label(TemplateText("HUDTxtCreateGameAligmentHuman"), m_apSideBoxes[SideHumans]->y + 5,
              Checked);
    if (m_apSideBoxes[SideDemons])
        label(TemplateText("HUDTxtCreateGameAligmentDemon"), m_apSideBoxes[SideDemons]->y + 5,
              Checked);
    label(TemplateText("HUDTxtCreateGameMapSelect"), fy + 200, Checked);
    label(
        TemplateText(connected ? "HUDTxtCreateClientConnected" : "HUDTxtCreateClientNotConnected"),
        fy + 150, connected ? Checked : ErrorText);
    // Names and buttons are separate lists paired by index, so the loop stops at the end of the
    // shorter one.
    for (std::size_t j = 0; j < m_vMapButtons.size() && j < m_vNetworkMapNames.size(); ++j) {
        const ZKGUICheckbox* button = m_vMapButtons[j];
        if (!button)
            continue;
        const int at[4] = {button->x + 100, button->y + 7, button->x + button->Width,
                           button->y + button->Height};
        Env().DrawText(m_pEditFont, m_vNetworkMapNames[j], at, DT_NOCLIP, EntryColour(button), 0,
                       0);
    }
}
