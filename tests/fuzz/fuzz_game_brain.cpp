// Fuzz target: a player's saved element read into a computer player's brain,
// written back, and the loaded capture groups and battle zones driven once.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "AI/BL_Brain.h"
#include "Foundation/Base/BL_NetBaseObject.h"
#include "Foundation/Data/TXMLDoc.h"
#include "App/Shell/BL_GameApplication.h"
#include "Core/Engine/ZK_Engine.h"
#include "FuzzSupport.h"
#include "GameFuzzSupport.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"

namespace {

// Builds one game world on the first input and keeps it for the rest of the process. Each input
// goes to a file, is parsed into a document and loaded into a fresh BLBrain bound to player 1.
// That player belongs to the shared Process, so it outlives the brain. An input that gives no
// document ends early.
struct Environment {
    Environment() {
        Folder = GameFuzzSupport::MakeGameFolder("game-brain");
        Zelkor::ZK.RegisterErrorHandler(FuzzSupport::IgnoreFatal);
        BLNetBaseObject::CreateRegistry();
        Process.m_iMissionCombatSide = 1;
        Process.Create(-1);
        // Replaces the worker that Process holds after Create; the destructor hands back
        // m_OwnWorker. Process is declared last, so it is destroyed before Worker.
        Process.m_pWorker = &Worker;
    }
    ~Environment() {
        Process.m_pWorker = Process.m_OwnWorker.get();
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    std::string Folder;
    BLGameApplication App;
    BLAI AI;
    BLProcessWorker Worker{false}; // nothing runs beside the input
    BLGameProcess Process;
};

Environment& Env() {
    static Environment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Environment& env = Env();
    const std::string input = env.Folder + "/player.xml";
    if (!GameFuzzSupport::WriteInputFile(input, data, size))
        return 0;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(input));
    if (!doc)
        return 0;
    BLPlayer* player = env.Process.GetPlayer(1);
    if (!player)
        return 0;
    BLBrain brain;
    brain.SetPlayer(player);
    brain.Create();
    brain.LoadState(doc->GetRoot(""));
    std::unique_ptr<TXMLDoc> out(TXMLDoc::Create());
    TXMLNode* root = out->CreateNode("Player");
    out->SetRoot(root);
    // Saving comes before the three updates, so what is written is the state as loaded, not as the
    // updates leave it.
    brain.SaveState(root);
    brain.Update_BunkerGroups();
    brain.Update_BattleZones();
    brain.Update_CheckAttackBase();
    return 0;
}
