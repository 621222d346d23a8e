// The network game screens: the reader of a search's answers, the search
// itself against a double of the network library (its end after seven hosts
// or seventy polls, the packets it gives back, what it lists), the places at
// 1024 x 768, the join and create flows with their buttons, the typed names
// and addresses, and what the join and create painters say.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Net/BL_NetClient.h"
#include "PregameWorld.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A pong: id, sent time, the name's length L as given, then the name bytes.
Bytes Pong(std::uint8_t id, std::uint32_t sent, std::int32_t length, const std::string& name) {
    // The length is a parameter of its own so that a test can make it disagree with the name, such
    // as 6 for the five bytes of "Alpha".
    Bytes bytes = {id};
    for (int b = 0; b < 4; ++b)
        bytes.push_back(static_cast<std::uint8_t>(sent >> (8 * b)));
    // The length is made unsigned before the shifts, so -1 goes out as FF FF FF FF. Both numbers
    // are written low byte first.
    for (int b = 0; b < 4; ++b)
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(length) >> (8 * b)));
    bytes.insert(bytes.end(), name.begin(), name.end());
    return bytes;
}

TEST(LanSearchPong, TheReaderTakesOnlyWholeWellFormedPongs) {
    const std::string n127(127, 'a'), n128(128, 'b');
    struct Case {
        const char* What;
        Bytes Packet;
        bool Taken;
        std::string Name;
        int Ping;
    };
    // All cases are read at clock 1042, so a pong sent at 1000 has a ping of 42. A name may have
    // 127 bytes, while 128 is refused even with all the bytes there. The time sent before the wrap
    // lies 16 below zero, and unsigned subtraction gives 1042 + 16 = 1058. The name with control
    // bytes is built with an explicit length because it contains a zero byte; those bytes are
    // dropped and "Alpha" remains.
    const Case cases[] = {
        {"valid", Pong(27, 1000, 5, "Alpha"), true, "Alpha", 42},
        {"empty name", Pong(27, 1000, 0, ""), true, "", 42},
        {"L 127", Pong(27, 1000, 127, n127), true, n127, 42},
        {"L 128", Pong(27, 1000, 128, n128), false, "", 0},
        {"name cut short", Pong(27, 1000, 6, "Alpha"), false, "", 0},
        {"negative L", Pong(27, 1000, -1, "Alpha"), false, "", 0},
        {"most negative L", Pong(27, 1000, INT32_MIN, "Alpha"), false, "", 0},
        {"no length", Bytes{27, 0xE8, 3, 0, 0, 5}, false, "", 0},
        {"nothing", Bytes{}, false, "", 0},
        {"connection id", Pong(16, 1000, 5, "Alpha"), false, "", 0},
        {"user message", Pong(81, 1000, 5, "Alpha"), false, "", 0},
        {"control bytes", Pong(27, 1000, 9, std::string("Al\x01p\nh\0a\x7F", 9)), true, "Alpha",
         42},
        {"longer than its name", Pong(27, 1000, 2, "Alpha"), true, "Al", 42},
        {"sent before the clock wrapped", Pong(27, 0xFFFFFFF0u, 1, "W"), true, "W", 1058},
    };
    for (const Case& c : cases) {
        BLLanSearch::Pong pong;
        // A name set beforehand shows that a pong with an empty name really writes an empty name,
        // and does not just leave the field alone.
        pong.Name = "untouched";
        const bool taken = BLLanSearch::ReadPong(c.Packet.data(), c.Packet.size(), 1042, pong);
        EXPECT_EQ(taken, c.Taken) << c.What;
        if (taken && c.Taken) {
            EXPECT_EQ(pong.Name, c.Name) << c.What;
            EXPECT_EQ(pong.Ping, c.Ping) << c.What;
        }
    }
    BLLanSearch::Pong none;
    // The size claims 20 bytes, so the refusal has to come from the null pointer.
    EXPECT_FALSE(BLLanSearch::ReadPong(nullptr, 20, 0, none)) << "no packet";
    EXPECT_EQ(BLLanSearch::EntryText({"Alpha", 7}), "Alpha    Ping: 7");
}

TEST(LanSearchPong, TypedNamesAndAddresses) {
    // Two forms pass: four numbers up to 255, or a host name. Digits and dots that make no full
    // address, such as "1.2.3" or "1.2.3.4.5", are not let through as host names.
    for (const char* good : {"127.0.0.1", "10.0.0.255", "255.255.255.255", "alpha", "host-2.lan"})
        EXPECT_TRUE(BLPregameInterface::IsAcceptableAddress(good)) << good;
    for (const char* bad :
         {"", "256.1.1.1", "1.2.3", "1.2.3.4:80", "a b", "a..b", "\x01", "a/b", "1.2.3.4.5"})
        EXPECT_FALSE(BLPregameInterface::IsAcceptableAddress(bad)) << bad;
    // The limit lies between the two long samples: "seventeen bytes!!" is 17 bytes and passes,
    // "eighteen bytes!!!!" is 18 and fails.
    for (const char* good : {"Alpha", "a", "seventeen bytes!!"})
        EXPECT_TRUE(BLPregameInterface::IsAcceptableGameName(good)) << good;
    for (const char* bad : {"", "eighteen bytes!!!!", "tab\there", "new\nline", "\x7F"})
        EXPECT_FALSE(BLPregameInterface::IsAcceptableGameName(bad)) << bad;
}

// Adds the network side to PregameWorld: shortcuts to the search client, the handlers of the
// network buttons and of the shared page buttons, and a check that a search gave back what it
// took. The answers of a search are read in PollLanSearch(), so after opening the join screen a
// test must poll or call FinishSearch() before it looks at the list.
class PregameNetworkTest : public PregameWorld {
protected:
    FakeSearchClient& Client() { return NetEnv.Client; }
    // Every packet handed out came back; the client was made and ended once
    // per search.
    void ExpectTidy(int searches) {
        EXPECT_EQ(Client().Released, Client().Handed);
        EXPECT_EQ(NetEnv.Created, searches);
        EXPECT_EQ(NetEnv.Destroyed, searches);
    }
    std::vector<std::string> Names() const {
        return {P().m_asServerNames.begin(), P().m_asServerNames.end()};
    }
    // The const overload lets const helpers such as Names() read the interface.
    const BLPregameInterface& P() const { return UI->m_Pregame; }
    BLPregameInterface& P() { return UI->m_Pregame; }
    static std::string Empty() { return BLPregameInterface::TemplateText("HUDTxtEmpty"); }
    void Press(void* element) { BLPregameInterface::OnNetworkButton(element, &P()); }
    // The frames of a search until its wait is over.
    void FinishSearch() { P().PollLanSearch(P().m_uSearchStart + BLLanSearch::WaitMs); }
    void Page(void* element) { BLPregameInterface::OnPageButton(element, &P()); }
};

TEST(LanSearchPong, TheSearchPingsTheGamePortUnlessToldOtherwise) {
    const char* before = std::getenv("VELTARA_LAN_SEARCH");
    // The value is copied at once, since the setenv() calls below may invalidate the pointer that
    // getenv() returned.
    const std::string saved = before ? before : "";
    // A port that cannot be used falls back to the game port while the host is kept: 0, 70000
    // (above 65535) and "5x" all give 4000. An empty setting counts as none.
    const struct {
        const char* Setting; // null: not set
        const char* Host;
        unsigned short Port;
    } cases[] = {
        {nullptr, "127.0.0.1", 4000},      {"", "127.0.0.1", 4000},
        {"10.1.2.3", "10.1.2.3", 4000},    {"10.1.2.3:5000", "10.1.2.3", 5000},
        {"10.1.2.3:0", "10.1.2.3", 4000},  {"10.1.2.3:70000", "10.1.2.3", 4000},
        {"10.1.2.3:5x", "10.1.2.3", 4000},
    };
    // Setting the port here shows that the fallback follows s_iPort as it stands when the target
    // is asked for.
    BLNetClient::s_iPort = 4000;
    for (const auto& c : cases) {
        if (c.Setting)
            setenv("VELTARA_LAN_SEARCH", c.Setting, 1);
        else
            unsetenv("VELTARA_LAN_SEARCH");
        std::string host;
        unsigned short port = 0;
        BLPregameNetEnvironment::Default().SearchTarget(host, port);
        EXPECT_EQ(host, c.Host) << (c.Setting ? c.Setting : "not set");
        EXPECT_EQ(port, c.Port) << (c.Setting ? c.Setting : "not set");
    }
    // The port is static and the environment belongs to the whole process, so both are put back
    // for later tests; a variable that was not set is removed, not set to empty.
    BLNetClient::s_iPort = BLNetClient::GamePort;
    if (before)
        setenv("VELTARA_LAN_SEARCH", saved.c_str(), 1);
    else
        unsetenv("VELTARA_LAN_SEARCH");
}

TEST_F(PregameNetworkTest, ASearchListsTheFirstSevenAnswersInArrivalOrder) {
    Build();
    // Eight hosts are queued, each followed by two packets to be skipped: a pong that claims 500
    // name bytes but has one, and a packet with another id. That makes 24 packets.
    for (int i = 1; i <= 8; ++i) {
        Client().QueuePong("Host" + std::to_string(i), ("10.0.0." + std::to_string(i)).c_str());
        // Strangers and broken answers between them are passed over.
        Client().Queue(Pong(27, 0, 500, "x"), "10.9.9.9");
        Client().Queue({81, 1, 2}, "10.9.9.9");
    }
    P().SetScreen(BL_UI_JOIN_GAME);
    EXPECT_EQ(Client().Pings, 1);
    EXPECT_EQ(Client().PingedHost, "127.0.0.1");
    EXPECT_EQ(Client().PingedPort, 28123);
    EXPECT_EQ(Client().Receives, 0) << "the answers come on the following frames";
    EXPECT_TRUE(P().LanSearchRunning());
    // One frame takes every answer that is there.
    P().PollLanSearch(P().m_uSearchStart + 16);
    for (int k = 0; k < 7; ++k) {
        const std::string expected = "Host" + std::to_string(k + 1) + "    Ping: ";
        // The ping depends on the real clock, so the comparison stops just before the number.
        EXPECT_EQ(P().m_asServerNames[k].substr(0, expected.size()), expected) << k;
        EXPECT_EQ(P().m_asServerAddresses[k], "10.0.0." + std::to_string(k + 1));
        EXPECT_EQ(P().m_apServerButtons[k]->Selectable, 1) << k;
        EXPECT_EQ(P().m_apServerButtons[k]->Visible, 1) << k;
    }
    // Seven hosts end it: the eighth is never read.
    EXPECT_EQ(Client().Receives, 7 * 3 - 2);
    EXPECT_EQ(SleepCount::Calls, 0) << "the main thread never waits";
    EXPECT_FALSE(P().LanSearchRunning());
    // Of the 24 packets 19 were read, six groups of three and then the seventh host, which leaves
    // five waiting.
    EXPECT_FALSE(Client().Waiting.empty());
    ExpectTidy(1);
    EXPECT_EQ(P().m_pBtnOptionsOk->Selectable, 0) << "nothing chosen yet";
}

TEST_F(PregameNetworkTest, ASearchThatFindsNobodyEndsWhenItsWaitIsOver) {
    Build();
    // A name from an earlier search must be gone as soon as the screen opens, before any answer is
    // polled.
    P().m_asServerNames[3] = "Left from before";
    // A pong of two bytes is too short for its time and length; it must be skipped without being
    // listed and still be given back.
    Client().Queue({27, 1}, "10.0.0.1");
    P().SetScreen(BL_UI_JOIN_GAME);
    EXPECT_EQ(Names(), std::vector<std::string>(7, Empty()));
    const unsigned start = P().m_uSearchStart;
    // The times are passed in, so the whole wait goes by in a few calls. Every step lies below
    // WaitMs and must leave the search running; the call at exactly WaitMs ends it.
    for (unsigned frame = 0; frame < BLLanSearch::WaitMs; frame += 700) {
        P().PollLanSearch(start + frame);
        EXPECT_TRUE(P().LanSearchRunning()) << frame;
    }
    P().PollLanSearch(start + BLLanSearch::WaitMs);
    EXPECT_FALSE(P().LanSearchRunning());
    EXPECT_EQ(SleepCount::Calls, 0) << "the main thread never waits";
    EXPECT_EQ(Names(), std::vector<std::string>(7, Empty()));
    // Unfilled entries stay visible but cannot be selected, and hold the loopback address.
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(P().m_apServerButtons[k]->Selectable, 0) << k;
        EXPECT_EQ(P().m_apServerButtons[k]->Visible, 1) << k;
        EXPECT_EQ(P().m_asServerAddresses[k], "127.0.0.1") << k;
    }
    ExpectTidy(1);
    // Refresh searches again; OK stays inert on an empty entry.
    const unsigned int queued = RakNet::GetTime();
    Client().QueuePong("Alpha", "127.0.0.1", 25);
    Press(P().m_pBtnRefresh);
    FinishSearch();
    const unsigned int read = RakNet::GetTime();
    ExpectTidy(2);
    EXPECT_EQ(P().m_asServerNames[0].rfind("Alpha    Ping: ", 0), 0u);
    const int ping = std::atoi(P().m_asServerNames[0].c_str() + std::strlen("Alpha    Ping: "));
    EXPECT_GE(ping, 25) << "now minus the time the ping was sent";
    EXPECT_LE(ping, static_cast<int>(read - queued) + 25) << "more than passed on the clock";
    // The handler is called on an entry the GUI would not let through. It enables OK all the same,
    // so OK has to check for itself that the entry holds a host.
    Press(P().m_apServerButtons[1]);
    EXPECT_EQ(P().m_pBtnOptionsOk->Selectable, 1);
    Page(P().m_pBtnOptionsOk);
    EXPECT_TRUE(Env.Clients.empty()) << "an empty entry joins nothing";
    EXPECT_EQ(State(), BL_UI_JOIN_GAME);
}

TEST_F(PregameNetworkTest, LeavingTheJoinScreenEndsItsSearch) {
    Build();
    P().SetScreen(BL_UI_JOIN_GAME);
    ASSERT_TRUE(P().LanSearchRunning());
    Client().QueuePong("Late", "10.0.0.9");
    P().SetScreen(BL_UI_NETWORK);
    EXPECT_FALSE(P().LanSearchRunning());
    // A poll after the search has ended must do nothing, because the client was already given up
    // when the screen was left.
    P().PollLanSearch(P().m_uSearchStart + 10);
    EXPECT_EQ(Client().Receives, 0) << "an answer after leaving is not read";
    ExpectTidy(1);
}

TEST_F(PregameNetworkTest, ThePlacesAt1024By768) {
    Build();
    for (int k = 0; k < 7; ++k) {
        // Seven rows, 40 pixels apart, put the last one at 274 + 240 = 514.
        EXPECT_EQ(P().m_apServerButtons[k]->x, 337) << k;
        EXPECT_EQ(P().m_apServerButtons[k]->y, 274 + 40 * k) << k;
    }
    const struct {
        const ZKGUIElement* Element;
        int X, Y, W, H;
    } places[] = {
        {P().m_pBtnInputIP, 337, 219, 122, 33},
        {P().m_pBtnRefresh, 565, 219, 122, 33},
        {P().m_apSideBoxes[0], 231 + 180, 134 + 95, 27, 27},
        {P().m_apSideBoxes[1], 231 + 180, 134 + 120, 27, 27},
        {P().m_vMapButtons.at(0), 337, 354, 300, 40},
    };
    for (const auto& place : places) {
        // Stops the test before a missing element is used for the comparisons and their messages.
        ASSERT_NE(place.Element, nullptr);
        EXPECT_EQ(place.Element->x, place.X) << place.Element->Name;
        EXPECT_EQ(place.Element->y, place.Y) << place.Element->Name;
        EXPECT_EQ(place.Element->Width, place.W) << place.Element->Name;
        EXPECT_EQ(place.Element->Height, place.H) << place.Element->Name;
    }
    EXPECT_EQ(g_NumNetworkMaps, 1);
    EXPECT_EQ(P().m_vNetworkMapNames,
              std::vector<std::string>{BLPregameInterface::TemplateText("HUDTxtCreateGameMap01")});
}

TEST_F(PregameNetworkTest, TheNetworkMenuAndItsScreensShowTheirElements) {
    Build();
    P().SetScreen(BL_UI_NETWORK);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"hudbtnnetworkback", "hudbtnnetworkcreate",
                                                      "hudbtnnetworkjoin"}));
    Press(P().m_apNetworkMenuButtons[BLPregameInterface::BtnNetworkJoin]);
    EXPECT_EQ(State(), BL_UI_JOIN_GAME);
    // The names are those of the elements, not of the members: the address and refresh buttons
    // share one, so it stands twice, and the seven host entries share another. The list is sorted
    // before the comparison because ShownNames() is expected in sorted order.
    std::vector<std::string> join = {"hudbtnnetworkinputip", "hudbtnnetworkinputip",
                                     "hudbtnoptionscancel", "hudbtnoptionsok",
                                     "hudoptionsbackground"};
    join.insert(join.end(), 7, "hudbtnloadsave");
    std::sort(join.begin(), join.end());
    EXPECT_EQ(ShownNames(), join);
    // Cancel on the join screen leads one step back to the network menu, not to the main menu.
    Page(P().m_pBtnOptionsCancel);
    EXPECT_EQ(State(), BL_UI_NETWORK);
    P().SetScreen(BL_UI_CREATE_GAME);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{
                                "hudbtnloadsave", "hudbtnnetworkaligment", "hudbtnnetworkaligment",
                                "hudbtnoptionscancel", "hudbtnoptionsok", "hudoptionsbackground"}));
    EXPECT_EQ(P().m_vMapButtons[0]->Ticked, 1);
    EXPECT_EQ(P().m_apSideBoxes[0]->Ticked, 1) << "humans";
    EXPECT_EQ(P().m_apSideBoxes[1]->Ticked, 0);
    Press(P().m_apNetworkMenuButtons[BLPregameInterface::BtnNetworkBack]);
    EXPECT_EQ(State(), BL_UI_NONE);
    // The count of one also shows that cancelling the join screen earlier stopped nothing.
    EXPECT_EQ(Env.NetworkStops, 1) << "leaving the create screen ends the hosted game";
}

TEST_F(PregameNetworkTest, JoiningAChosenHost) {
    Build();
    Client().QueuePong("Alpha", "127.0.0.1");
    Client().QueuePong("Beta", "10.1.2.3");
    // The failing connection comes first. The two queued hosts serve that pass alone, as its
    // search takes them both.
    for (bool works : {false, true}) {
        Env.NetworkWorks = works;
        Env.Clients.clear();
        P().SetScreen(BL_UI_JOIN_GAME);
        FinishSearch();
        if (!works) {
            // The second host is chosen before the first, so the address joined below must follow
            // the latest choice.
            Press(P().m_apServerButtons[1]);
            EXPECT_EQ(P().m_apServerButtons[0]->Ticked, 0);
            Press(P().m_apServerButtons[0]);
            EXPECT_EQ(P().m_apServerButtons[1]->Ticked, 0) << "one host at a time";
        } else {
            // The list was found again: the search starts afresh each time.
            Client().QueuePong("Alpha", "127.0.0.1");
            Press(P().m_pBtnRefresh);
            FinishSearch();
            Press(P().m_apServerButtons[0]);
        }
        Page(P().m_pBtnOptionsOk);
        EXPECT_EQ(Env.Clients, std::vector<std::string>{"127.0.0.1"}) << works;
        EXPECT_EQ(P().m_pDialogWindow->Visible, 1);
        if (works) {
            EXPECT_EQ(State(), BL_UI_SERVER_WAITING);
            EXPECT_EQ(P().m_sDialogText,
                      BLPregameInterface::TemplateText("HUDTxtMsgBoxServerWaiting"));
        } else {
            EXPECT_EQ(State(), BL_UI_CONNECTION_ERROR);
            EXPECT_EQ(P().m_sDialogText,
                      BLPregameInterface::TemplateText("HUDTxtMsgBoxConnectionError"));
            EXPECT_EQ(P().m_apServerButtons[0]->Visible, 1) << "the join screen stays behind";
        }
        // The box is closed so that the next pass opens the join screen without the result of this
        // one.
        UI->CloseMessageBox();
    }
    // One search for the failing pass and two for the working one, which searches on entry and
    // again on Refresh.
    ExpectTidy(3);
}

TEST_F(PregameNetworkTest, TheMouseChoosesAHostAndJoinsIt) {
    Build();
    Client().QueuePong("Alpha", "127.0.0.1");
    P().SetScreen(BL_UI_JOIN_GAME);
    FinishSearch();
    // Real clicks also need the entry to have been made visible and selectable by the search,
    // which the direct handler calls do not check.
    Click(P().m_apServerButtons[0]);
    EXPECT_EQ(P().m_apServerButtons[0]->Ticked, 1);
    // The choice outlives the mouse leaving it for OK.
    Click(P().m_pBtnOptionsOk);
    EXPECT_EQ(Env.Clients, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(State(), BL_UI_SERVER_WAITING);
}

TEST_F(PregameNetworkTest, TheTypedAddressAndGameNameAreCheckedFirst) {
    Build();
    struct Case {
        int State;
        const char* Typed;
        bool Asked;
    };
    for (const Case& c :
         {Case{BL_UI_ENTER_ADDRESS, "10.0.0.7", true}, Case{BL_UI_ENTER_ADDRESS, "alpha.lan", true},
          Case{BL_UI_ENTER_ADDRESS, "300.0.0.7", false},
          Case{BL_UI_ENTER_ADDRESS, "no such:host", false}, Case{BL_UI_NETWORK, "Alpha", true},
          Case{BL_UI_NETWORK, "Al\x01pha", false}}) {
        Env.Servers.clear();
        Env.Clients.clear();
        // The state has to be set before OK: one handler serves both boxes and goes by the state
        // to take the text as a game name (BL_UI_NETWORK) or an address (BL_UI_ENTER_ADDRESS).
        UI->SetState(c.State);
        UI->ShowInputBox("prompt");
        P().m_pEditBox->Text = c.Typed;
        BLPregameInterface::OnDialogButton(P().m_pBtnEditOk, &P());
        // A name starts a server and an address starts a client, so the request is looked for in
        // the matching list. Refused text must leave that list empty and show the connection
        // error.
        const auto& asked = c.State == BL_UI_NETWORK ? Env.Servers : Env.Clients;
        EXPECT_EQ(asked.size(), c.Asked ? 1u : 0u) << c.Typed;
        if (!c.Asked) {
            EXPECT_EQ(State(), BL_UI_CONNECTION_ERROR) << c.Typed;
            EXPECT_EQ(P().m_sDialogText,
                      BLPregameInterface::TemplateText("HUDTxtMsgBoxConnectionError"));
        }
        UI->CloseMessageBox();
        UI->SetState(BL_UI_NONE);
    }
}

TEST_F(PregameNetworkTest, CreatingAGameWaitsForTheClientThenLoadsTheChosenSide) {
    Build();
    P().SetScreen(BL_UI_NETWORK);
    Press(P().m_apNetworkMenuButtons[BLPregameInterface::BtnNetworkCreate]);
    // The state changes to the create screen after the name is accepted, so cancelling the box
    // needs no way back.
    EXPECT_EQ(State(), BL_UI_NETWORK) << "the box comes over the menu";
    EXPECT_EQ(P().m_pEditWindow->Visible, 1);
    EXPECT_EQ(P().m_sDialogText, BLPregameInterface::TemplateText("HUDTxtEditBoxCreate"));
    P().m_pEditBox->Text = "Alpha";
    BLPregameInterface::OnDialogButton(P().m_pBtnEditOk, &P());
    EXPECT_EQ(Env.Servers, std::vector<std::string>{"Alpha"});
    ASSERT_EQ(State(), BL_UI_CREATE_GAME);

    // The create screen is open before anyone has joined, and OK must ask for no level until
    // HostConnected() says yes.
    Page(P().m_pBtnOptionsOk);
    EXPECT_TRUE(NetEnv.Levels.empty()) << "nobody connected yet";
    EXPECT_EQ(State(), BL_UI_CREATE_GAME);
    NetEnv.Connected = true;
    Page(P().m_pBtnOptionsOk);
    ASSERT_EQ(NetEnv.Levels.size(), 1u);
    EXPECT_EQ(NetEnv.Levels[0].Level, "level60");
    EXPECT_TRUE(NetEnv.Levels[0].Humans) << "humans unless the demons are chosen";
    // The side boxes exclude each other: ticking the demons clears the humans, and the next
    // request carries Humans as false.
    Press(P().m_apSideBoxes[BLPregameInterface::SideDemons]);
    EXPECT_EQ(P().m_apSideBoxes[BLPregameInterface::SideHumans]->Ticked, 0);
    Page(P().m_pBtnOptionsOk);
    ASSERT_EQ(NetEnv.Levels.size(), 2u);
    EXPECT_FALSE(NetEnv.Levels[1].Humans);

    // No map chosen: back to the network menu, the hosted game ended.
    P().m_vMapButtons[0]->Ticked = 0;
    Page(P().m_pBtnOptionsOk);
    // Still the two requests from before: without a map OK asks for no level.
    EXPECT_EQ(NetEnv.Levels.size(), 2u);
    EXPECT_EQ(State(), BL_UI_NETWORK);
    EXPECT_EQ(Env.NetworkStops, 1);
    // Ending the hosted game also puts the game speed back to 1.0, the last speed asked for.
    EXPECT_EQ(Env.Speeds.back(), 1.0f);
}

TEST_F(PregameNetworkTest, TheLobbyListKeepsTheLoopbackAddresses) {
    Build();
    // Eight names for seven entries: the last is dropped.
    NetEnv.Lobby = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"};
    // The flag has to be set before the screen opens, since it makes the screen ask the lobby
    // instead of starting a LAN search.
    P().m_bLobbyList = true;
    P().SetScreen(BL_UI_JOIN_GAME);
    EXPECT_EQ(NetEnv.Created, 0) << "no search";
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"One", "Two", "Three", "Four", "Five", "Six", "Seven"}));
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(P().m_asServerAddresses[k], "127.0.0.1");
        EXPECT_EQ(P().m_apServerButtons[k]->Selectable, 1);
    }
    // The double still fills in the names when it reports failure, so the empty list below proves
    // that the returned value is heeded.
    NetEnv.LobbyWorks = false;
    UI->SetState(BL_UI_NETWORK);
    Press(P().m_pBtnRefresh);
    EXPECT_EQ(Names(), std::vector<std::string>(7, Empty()));
    P().SetScreen(BL_UI_NONE);
    // The flag is cleared on the way out to the main menu, so that opening the join screen again
    // searches the LAN.
    EXPECT_FALSE(P().m_bLobbyList);
}

// The painters, through the texts and colours they ask for.
class PaintRecorder : public TestEnvironment {
public:
    struct Drawn {
        std::string Text;
        std::uint32_t Colour;
    };
    std::vector<Drawn> Drawings;
    void DrawText(Zelkor::ZKXFont* font, const std::string& text, const int rect[4],
                  unsigned format, std::uint32_t colour, std::uint32_t shadow,
                  int shadowOffset) override {
        // The text is noted and then passed on, so the base class keeps its own record as well.
        Drawings.push_back({text, colour});
        TestEnvironment::DrawText(font, text, rect, format, colour, shadow, shadowOffset);
    }
    std::uint32_t ColourOf(const std::string& text) const {
        // The first drawing of a text decides, so a test that paints twice must clear Drawings in
        // between or it reads the old colour.
        for (const Drawn& d : Drawings)
            if (d.Text == text)
                return d.Colour;
        // Reports the missing text without ending the test; the 0 returned just lets the caller's
        // comparison go on.
        ADD_FAILURE() << "\"" << text << "\" not drawn";
        return 0;
    }
};

TEST_F(PregameNetworkTest, TheCreateScreenGreysOkUntilTheClientConnects) {
    PaintRecorder recorder;
    Build();
    // The recorder is put in after Build(), so the building itself still runs against Env.
    P().m_pEnvironment = &recorder;
    P().SetScreen(BL_UI_CREATE_GAME);
    const auto text = BLPregameInterface::TemplateText;
    for (bool connected : {false, true}) {
        NetEnv.Connected = connected;
        recorder.Drawings.clear();
        P().PaintCreateGame();
        EXPECT_EQ(recorder.ColourOf(text("HUDTxtOk")),
                  connected ? BLPregameInterface::Normal : BLPregameInterface::Disabled);
        const char* status =
            connected ? "HUDTxtCreateClientConnected" : "HUDTxtCreateClientNotConnected";
        EXPECT_EQ(recorder.ColourOf(text(status)),
                  connected ? BLPregameInterface::Checked : BLPregameInterface::ErrorText);
        // The title is followed by a space and the name the environment reports as hosted, "Alpha"
        // by default.
        EXPECT_EQ(recorder.ColourOf(text("HUDTxtCreateGameTitle") + " Alpha"),
                  BLPregameInterface::Normal);
        EXPECT_EQ(recorder.ColourOf(text("HUDTxtCreateGameMap01")), BLPregameInterface::Checked)
            << "the chosen map";
    }
    // The recorder is a local and is gone before the fixture tears down the UI, so the pointer
    // must go back to Env first.
    P().m_pEnvironment = &Env;
}

TEST_F(PregameNetworkTest, TheJoinScreenPaintsOnlyFilledEntries) {
    PaintRecorder recorder;
    Build();
    Client().QueuePong("Alpha", "127.0.0.1");
    P().SetScreen(BL_UI_JOIN_GAME);
    FinishSearch();
    // Switched after the search has filled the list, so that the recorder sees the painting.
    P().m_pEnvironment = &recorder;
    P().PaintJoinGame();
    const auto text = BLPregameInterface::TemplateText;
    EXPECT_EQ(recorder.ColourOf(text("HUDTxtOk")), BLPregameInterface::Disabled);
    EXPECT_EQ(recorder.ColourOf(P().m_asServerNames[0]), BLPregameInterface::Normal);
    for (const PaintRecorder::Drawn& d : recorder.Drawings)
        EXPECT_NE(d.Text, Empty()) << "empty entries are not painted";
    // Choosing a host changes two colours at the next paint: OK from Disabled to Normal and the
    // entry from Normal to Checked.
    Press(P().m_apServerButtons[0]);
    recorder.Drawings.clear();
    P().PaintJoinGame();
    EXPECT_EQ(recorder.ColourOf(text("HUDTxtOk")), BLPregameInterface::Normal);
    EXPECT_EQ(recorder.ColourOf(P().m_asServerNames[0]), BLPregameInterface::Checked);
    P().m_pEnvironment = &Env;
}

} // namespace
