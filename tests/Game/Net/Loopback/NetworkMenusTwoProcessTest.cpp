// Two Veltara programs, each with its own XDG folders and many instances
// allowed in its settings, find and join each other through the network
// menus on 127.0.0.1 and a port of the test's own: scripts click the menus
// (VELTARA_SCRIPT), wait for each other through files and write state
// reports, which the test reads once both have ended. Every wait is bounded.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "App/Shell/BL_TestScript.h"
#include "Support/TempFolder.h"
#include "Support/VeltaraProcess.h"
#include "System/Win32.h"

namespace {

constexpr auto Limit = std::chrono::seconds(240);

// The Text of a UI template of the data the programs read (Windows-1251),
// in UTF-8 as the reports have it.
std::string TemplateText(const std::string& key) {
    const std::string xml =
        ReadWholeFile(std::string(ORVANE_BINARY_DIR) + "/Media/GUI/UITemplates.xml");
    const std::string start = "Name=\"" + key + "\" Text=\"";
    const std::size_t at = xml.find(start);
    if (at == std::string::npos)
        return "(no template " + key + ")";
    const std::size_t from = at + start.size();
    return Platform::Cp1251ToUtf8(xml.substr(from, xml.find('"', from) - from));
}

bool Holds(const std::string& report, const std::string& line) {
    return BLTestScript::ReportHoldsLine(report, line);
}

// The report's lines that start with the prefix.
std::vector<std::string> Lines(const std::string& report, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(report);
    std::string each;
    while (std::getline(lines, each))
        if (each.compare(0, prefix.size(), prefix) == 0)
            found.push_back(each);
    return found;
}

// A program driven through its menus by a script; {sync} in the script is
// the folder both programs share, {own} the program's folder.
struct MenuPlayer : VeltaraProcess {
    MenuPlayer(const std::string& root, const std::string& name, std::uint16_t port,
               const std::string& script)
        : VeltaraProcess(root, name, Prepare(root, name, port, script)) {}

    static std::vector<std::string> Prepare(const std::string& root, const std::string& name,
                                            std::uint16_t port, std::string script) {
        const std::string folder = root + "/" + name;
        // The settings the program reads first: the cheapest picture (the
        // claim is the menus and the network) with many instances allowed.
        std::map<std::string, std::string> settings = CheapSettings();
        settings["e_enablemanytaskinstances"] = "1";
        TempFolder::Write(folder + "/config/veltara/default.cfg", SettingsWith(settings));
        for (const auto& [mark, path] :
             {std::pair<std::string, std::string>{"{sync}", root}, {"{own}", folder}})
            for (std::size_t at = script.find(mark); at != std::string::npos;
                 at = script.find(mark))
                script.replace(at, mark.size(), path);
        // Twenty frames a second at most: the claims are the menus' and the
        // network's, and the two mostly wait for each other.
        TempFolder::Write(folder + "/script.txt", "pace 50\n" + script);
        return {"VELTARA_NET_PORT=" + std::to_string(port),
                "VELTARA_SCRIPT=" + folder + "/script.txt"};
    }

    std::string Report(const std::string& name) const {
        return ReadWholeFile(Folder + "/" + name + ".txt");
    }
    // Everything a failure needs to be understood.
    std::string Story() const {
        std::string story = "---- " + Folder + " (exit " + std::to_string(Code) + ")\n";
        for (const char* name : {"created", "found", "waiting", "connected", "running", "back"})
            story += std::string("-- ") + name + ":\n" + Report(name);
        return story + "-- main log:\n" + MainLog() + "-- errors:\n" + Errors();
    }
};

// The host's start: the network menu, Create, the name "Alpha", OK; then the
// create screen's report; then it waits for the other program's client.
constexpr const char* HostUntilConnected = R"(
press HUDBtnNetwork
press HUDBtnNetworkCreate
text Alpha
press HUDBtnEditOk
until state 17
report {own}/created.txt
touch {sync}/created
waitfile {sync}/waiting
until connected 1
report {own}/connected.txt
)";

// The client's start: once the host is up, the network menu, Join (which
// searches), the first entry, OK; then the waiting box's report.
constexpr const char* ClientUntilWaiting = R"(
waitfile {sync}/created
press HUDBtnNetwork
press HUDBtnNetworkJoin
until state 16
report {own}/found.txt
press HUDBtnLoadSave 0
press HUDBtnOptionsOk
until state 23
report {own}/waiting.txt
touch {sync}/waiting
)";

void ExpectBothEnded(MenuPlayer& host, MenuPlayer& client) {
    ASSERT_TRUE(WaitBoth(host, client, Limit)) << host.Story() << client.Story();
    EXPECT_EQ(host.Code, 0) << host.Story();
    EXPECT_EQ(client.Code, 0) << client.Story();
}

// What both programs showed on the way to the waiting client.
void ExpectTheWayToTheWaitingClient(const MenuPlayer& host, const MenuPlayer& client) {
    const std::string created = host.Report("created");
    EXPECT_TRUE(Holds(created, "connected 0")) << created;
    EXPECT_TRUE(Holds(created, "painted FF808080 " + TemplateText("HUDTxtOk"))) << created;
    EXPECT_TRUE(
        Holds(created, "painted FFFF0000 " + TemplateText("HUDTxtCreateClientNotConnected")))
        << created;
    EXPECT_TRUE(
        Holds(created, "painted FFC7C7C7 " + TemplateText("HUDTxtCreateGameTitle") + " Alpha"))
        << created;

    const std::string found = client.Report("found");
    const std::vector<std::string> entries = Lines(found, "entry ");
    ASSERT_EQ(entries.size(), 1u) << found;
    EXPECT_TRUE(std::regex_match(entries[0], std::regex("entry 0 1 0 127\\.0\\.0\\.1 "
                                                        "Alpha    Ping: [0-9]+")))
        << found;
    EXPECT_TRUE(std::regex_search(found, std::regex("\npainted [0-9A-F]{8} Alpha    Ping: "
                                                    "[0-9]+\n")))
        << "the entry is painted: " << found;
    EXPECT_TRUE(Holds(found, "ok 0")) << found;
    EXPECT_TRUE(Holds(found, "painted FF808080 " + TemplateText("HUDTxtOk"))) << found;

    const std::string waiting = client.Report("waiting");
    EXPECT_TRUE(Holds(waiting, "box 1 " + TemplateText("HUDTxtMsgBoxServerWaiting"))) << waiting;
    EXPECT_EQ(Lines(waiting, "net 2 ").size(), 1u) << waiting;

    const std::string connected = host.Report("connected");
    EXPECT_TRUE(Holds(connected, "net 1 7")) << connected;
    EXPECT_TRUE(Holds(connected, "painted FF32FD42 " + TemplateText("HUDTxtCreateClientConnected")))
        << connected;
    EXPECT_FALSE(Holds(connected, "painted FF808080 " + TemplateText("HUDTxtOk"))) << connected;
}

TEST(NetworkMenusTwoProcessTest, AHostIsFoundJoinedAndStartedFromTheMenus) {
    TempFolder temp;
    const std::uint16_t port = FreeUdpPort();
    // The host plays the demons: not the side the create screen offers first.
    MenuPlayer host(temp.Path, "host", port, std::string(HostUntilConnected) + R"(
press HUDBtnNetworkAligment 1
press HUDBtnOptionsOk
until net 1 12
report {own}/running.txt
touch {sync}/host-running
waitfile {sync}/client-running
quit
)");
    MenuPlayer client(temp.Path, "client", port, std::string(ClientUntilWaiting) + R"(
until net 2 10
report {own}/running.txt
touch {sync}/client-running
waitfile {sync}/host-running
quit
)");
    ExpectBothEnded(host, client);
    ExpectTheWayToTheWaitingClient(host, client);
    const std::string hostRunning = host.Report("running"),
                      clientRunning = client.Report("running");
    EXPECT_TRUE(Holds(hostRunning, "level level60")) << hostRunning;
    EXPECT_TRUE(Holds(clientRunning, "level level60")) << clientRunning;
    EXPECT_TRUE(Holds(hostRunning, "side 0")) << "demons: " << hostRunning;
    EXPECT_TRUE(Holds(clientRunning, "side 1")) << "humans: " << clientRunning;
}

TEST(NetworkMenusTwoProcessTest, OkWithNoMapCheckedGoesBackToTheNetworkMenuAndStopsTheGame) {
    TempFolder temp;
    const std::uint16_t port = FreeUdpPort();
    MenuPlayer host(temp.Path, "host", port, std::string(HostUntilConnected) + R"(
untick HUDBtnLoadSave 0
press HUDBtnOptionsOk
until state 12
report {own}/back.txt
touch {sync}/back
quit
)");
    MenuPlayer client(temp.Path, "client", port, std::string(ClientUntilWaiting) + R"(
waitfile {sync}/back
quit
)");
    ExpectBothEnded(host, client);
    ExpectTheWayToTheWaitingClient(host, client);
    const std::string back = host.Report("back");
    EXPECT_TRUE(Holds(back, "level mainmenu")) << back;
    EXPECT_TRUE(Holds(back, "net 0 -1")) << "the hosted game stopped: " << back;
}

} // namespace
