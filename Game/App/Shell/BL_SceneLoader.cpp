// The scene file: reading "Scene.xml" element by element into the level's
// objects, writing the current scene back, the ambient sounds and the common
// camera limits of "Media\GlobalSettings.xml".
#include "Foundation/Data/BL_SceneLoader.h"

#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "App/Shell/BL_GameApplication.h"
#include "World/Effects/BL_PlacedParticleSystem.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"
#include "System/Win32.h"
#include "UI/Frame/BL_GameUI.h"
#include "Presentation/Camera/BL_FPSCamera.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "Models/Particles/ZK_Particle.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Light.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;

namespace {

// Does nothing without a game UI, so SceneLoad can report its stages unconditionally. It passes
// rising values from 1 to 50 and stops at 50 when its own part is done.
void Progress(int percent) {
    if (g_pBLGameUI)
        g_pBLGameUI->ShowLoadingProgress(percent);
}

// The local side a game process plays: -1 outside network games, else the
// side the host chose (or the client received).
int LocalSide() {
    if (!g_pNetState || g_pNetState->BLNetMode == 0)
        return -1;
    // Mode 1 reads the host's endpoint; any other non-zero mode falls through to the client's. If
    // the endpoint does not exist the answer is -1, the same as outside network games.
    if (g_pNetState->BLNetMode == 1)
        return g_pBLNetServer ? g_pBLNetServer->m_iSide : -1;
    return g_pBLNetClient ? g_pBLNetClient->m_iSide : -1;
}

} // namespace

BLSceneLoader::BLSceneLoader() {
    Attach(s_pInstance, this);
}

// Both documents are owned here and may be null. m_pRoot is not deleted, because it is a node
// inside a document and goes with it.
BLSceneLoader::~BLSceneLoader() {
    delete m_pDoc;
    delete m_pUnitsDoc;
    Detach(s_pInstance, this);
}

// Reads the scene in a fixed order, with m_pRoot set for the helpers while the document is open.
// It returns false for an unreadable save, a file without a Scene root, or a scene without
// MissionOptions. In the last case terrain, cameras, lights, objects and entities may already be
// loaded, so the caller has to treat false as a possibly half-built level. With fromSave set, the
// AI and the game process restore a running match instead of starting a fresh one.
bool BLSceneLoader::SceneLoad(const std::string& path, bool fromSave) {
    ZK.SetTextureFormat(0);
    // The document lives only as long as this call. m_pRoot points into it, so it has to be null
    // again before the document is destroyed, on the early returns too.
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
    if (!doc && fromSave) {
        // A damaged save is the player's file, not the installation: the load
        // stops and the caller brings the menu back.
        BL_Util::GetMainLog().Error("BLSceneLoader::SceneLoad save file %s cannot be read",
                                    path.c_str());
        return false;
    }
    // Only a level file gets here, since an unreadable save has returned above. A level that
    // cannot be read ends the program, and ExitProcess does not come back to the return below it.
    if (!doc) {
        const std::string text = "Error reading file \"" + path +
                                 "\" (possibly there is unclosed tag in file or MS XML Parser 4 is "
                                 "not installed)\nGame is terminated.";
        BL_Util::GetMainLog().Error("%s", text.c_str());
        ZK.FatalError(text.c_str(), "Error");
        ZK.Shutdown();
        ExitProcess(static_cast<UINT>(-1));
        return false;
    }
    m_pRoot = doc->GetRoot("Scene");
    if (!m_pRoot) {
        BL_Util::GetMainLog().Error("BLSceneLoader::SceneLoad no <Scene/> in %s", path.c_str());
        return false;
    }
    ZK.SetD3DPipeline(1);
    BLGameApplication* app = g_pGameApp;
    // The game process of the level (its ambient pause is read first).
    if (!g_pBLGameProcess)
        new BLGameProcess();

    m_strMovieIntro = m_pRoot->GetAttribute("MovieIntro", "");
    m_strMovieOutro = m_pRoot->GetAttribute("MovieOutro", "");
    // A missing MusicTheme element and an element without a File attribute both end in
    // DefaultMusic, so SceneSave has a name to write back.
    TXMLNode* music = m_pRoot->FindChild("MusicTheme");
    m_strMusicFile = music ? music->GetAttribute("File", DefaultMusic) : DefaultMusic;
    // Needs m_pRoot and the game process in place: it reads the first and stores the pause values
    // and the timer in the second.
    AmbientsLoad();
    // A scene that leaves these out gets black ambient light and shadow, but a full specular
    // colour of 255 in each channel.
    const D3DXVECTOR3 ambient = m_pRoot->GetChildVector3("AmbientColor", 0, 0, 0);
    const D3DXVECTOR3 shadow = m_pRoot->GetChildVector3("ShadowColor", 0, 0, 0);
    const D3DXVECTOR3 specular = m_pRoot->GetChildVector3("SpecularColor", 255, 255, 255);
    ZK.SetAmbientLight(ambient.x, ambient.y, ambient.z);
    ZK.SetShadowColor(shadow.x, shadow.y, shadow.z);
    ZK.SetSpecularColor(specular.x, specular.y, specular.z);
    // The scene names its own load screen, so the UI gets it before the first progress step is
    // reported.
    if (g_pBLGameUI)
        g_pBLGameUI->LoadResources(m_pRoot->GetAttribute("LoadScreen", "StartScreen1280x1024.dds"));
    Progress(1);

    if (TXMLNode* terrain = m_pRoot->FindChild("Terrain"); terrain && g_pBLTerrain)
        g_pBLTerrain->Load(terrain);
    Progress(5);

    // HDR is read together with the cameras. A scene without a Cameras element keeps the HDR
    // values and the glare type that are already set.
    if (TXMLNode* cameras = m_pRoot->FindChild("Cameras")) {
        LoadCameras(cameras);
        LoadHDR(m_pRoot->FindChild("HDR"));
    }
    // Reset runs in a second pass, after all of the scene's cameras have been loaded and with the
    // application's viewport active.
    if (app) {
        app->m_Viewport.SetActive();
        for (BLCamera* camera : app->m_Cameras)
            camera->Reset();
    }
    Progress(10);

    if (TXMLNode* ai = m_pRoot->FindChild("AI"); ai && g_pBLAI)
        g_pBLAI->LoadFromScene(ai, fromSave);
    Progress(15);
    // A scene without its "Minimap" element (the generated levels, until a
    // save writes one) still gets the map's image and material, with the
    // default mask: without them the map was drawn only after a load.
    if (g_pBLGameUI && g_pBLGameUI->m_pMiniMap) {
        g_pBLGameUI->m_pMiniMap->Load(m_pRoot->FindChild("Minimap"));
        g_pBLGameUI->m_pMiniMap->CreateResources();
    }
    if (TXMLNode* fog = m_pRoot->FindChild("Fog"); fog && app && app->m_pFog) {
        app->m_pFog->Load(fog);
        app->m_pFog->Apply();
    }
    Progress(20);
    LoadLights(m_pRoot->FindChild("Lights"));
    Progress(25);
    if (app && app->m_pSky)
        app->m_pSky->Load(m_pRoot->FindChild("Sky"));
    if (app && app->m_pWater)
        app->m_pWater->Load(m_pRoot->FindChild("Water"));
    Progress(30);
    LoadObjects(m_pRoot->FindChild("Objects"));
    Progress(35);
    // Entities come after the objects because an entity joins its scene object while it loads.
    LoadEntities(m_pRoot->FindChild("Entities"));
    Progress(40);
    LoadParticleSystems(m_pRoot->FindChild("ParticleSystems"));
    Progress(45);
    // Only the file name is kept, for later use and for SceneSave to write back. The units file
    // itself is not opened here, and the same goes for the mission file further down.
    if (TXMLNode* units = m_pRoot->FindChild("Units"))
        m_strUnitsFile = units->GetAttribute("File", "");

    TXMLNode* options = m_pRoot->FindChild("MissionOptions");
    if (!options) {
        // Without the match options there is no game process and no players
        // for the frames that follow: the load stops after the report.
        ZK.FatalError("MissionOptions load failed!!!!", "Error");
        // The document is destroyed on return. AmbientsLoad and AmbientsSave test m_pRoot before
        // using it, so it must not be left pointing at a freed node.
        m_pRoot = nullptr;
        return false;
    }
    // The game process is used without a null check from here on: one was made near the top if
    // none existed, and its constructor is relied on to set the global. LoadState and Load are the
    // counterparts of SaveState and Save in SceneSave, so fromSave has to match the way the file
    // was written.
    if (fromSave) {
        g_pBLGameProcess->LoadState(options);
    } else {
        g_pBLGameProcess->Load(options);
        g_pBLGameProcess->Create(LocalSide());
    }
    // A restored state may leave player 0 missing. Create then runs for the local side, so that
    // the match does not start without its players.
    if (!g_pBLGameProcess->GetPlayer(0))
        g_pBLGameProcess->Create(LocalSide());
    if (TXMLNode* mission = m_pRoot->FindChild("Mission"))
        m_strMissionFile = mission->GetAttribute("File", "");
    Progress(50);

    // The root is cleared before its document is freed, in that order, because the node belongs to
    // the document.
    m_pRoot = nullptr;
    doc.reset();
    // Page 2 is activated first and page 1 last, which leaves the editor on page 1 of the freshly
    // loaded level.
    if (g_pBLEditor) {
        g_pBLEditor->SetActivePage(2, true);
        g_pBLEditor->SetActivePage(1, true);
    }
    // Has to follow LoadCameras: the common settings are loaded over the scene's cameras, which
    // are found by name.
    ApplyGlobalSettings();
    return true;
}

// The Type attribute picks the camera class, with two spellings accepted for the strategic one. An
// unknown type is logged and skipped, and the remaining cameras still load. Loaded cameras are
// handed to the application's list.
void BLSceneLoader::LoadCameras(TXMLNode* cameras) {
    BLGameApplication* app = g_pGameApp;
    for (TXMLNode* element : TXMLGetChildren(cameras)) {
        const std::string type = element->GetAttribute("Type", "");
        const std::string name = element->GetAttribute("Name", "");
        BLCamera* camera = nullptr;
        if (type == "RTS_Strategic" || type == "Strategic")
            camera = new BLStrategicCamera(name);
        else if (type == "FPS_Shooter")
            camera = new BLFPSCamera(name);
        if (!camera) {
            BL_Util::GetMainLog().Warning(
                "BLSceneLoader::SceneLoad camera \"%s\" of unknown type \"%s\" skipped",
                name.c_str(), type.c_str());
            continue;
        }
        camera->Load(element);
        // Without an application there is no list to hold the camera, so it is deleted here.
        if (!app) {
            delete camera;
            continue;
        }
        // The camera named "MainGame" becomes the current one. Should a scene hold two of that
        // name, both stay in the list and the later one is current.
        if (name == "MainGame") {
            app->m_pCamera = camera;
            camera->Activate();
            camera->ApplyShadowSettings();
        }
        app->m_Cameras.push_back(camera);
    }
}

// A missing element changes nothing, while a missing child inside an existing element sets that
// value to its default.
void BLSceneLoader::LoadHDR(TXMLNode* hdr) {
    if (!hdr)
        return;
    ZK.HDR.MiddleGray = hdr->GetChildFloat("KeyValue", 2.95f);
    ZK.HDR.ManualExposure = hdr->GetChildFloat("ExposureValue", 1.9988f);
    ZK.HDR.EnableManualExposure = hdr->GetChildInt("EnableManualExposure", 1);
    ZK.HDR.EnableToneMap = hdr->GetChildInt("ToneMap", 0);
    ZK.HDR.EnableBlueShift = hdr->GetChildInt("BlueShift", 0);
    ZK.HDR.AutoLuminance = hdr->GetChildInt("AutoLuminance", 1);
    // The number is also kept in a member because SceneSave writes the glare type from there,
    // unlike the other HDR values, which it reads back from the engine.
    m_iGlareType = hdr->GetChildInt("GlareType", 2);
    ZK.HDR.SetGlareType(static_cast<Zelkor::ZK_HDRGlareType>(m_iGlareType));
    // HDR is set up after its values are known, and just once: a later level finds it initialized
    // and only changes the values above.
    if (g_pWorldScene && g_pWorldScene->HDRSupported() && !ZK.HDR.IsInitialized())
        ZK.HDR.Initialize(&g_pWorldScene->Viewport());
}

void BLSceneLoader::LoadLights(TXMLNode* lights) {
    BLGameApplication* app = g_pGameApp;
    if (!app)
        return;
    for (TXMLNode* element : TXMLGetChildren(lights)) {
        Zelkor::ZKLight* engineLight = app->m_SceneLights.AddLight();
        auto* light = new BLLight(engineLight);
        if (engineLight)
            engineLight->DecRef(); // the wrapper holds its own reference
        light->Load(element);
        app->m_LightObjects.push_back(light);
        // The sun is recognised by its name alone. A scene with no light of that name leaves
        // m_pSunLight as it was, and with several the last one is taken.
        if (light->m_strName == "Sun")
            app->m_pSunLight = light;
    }
}

void BLSceneLoader::LoadObjects(TXMLNode* objects) {
    BLGameApplication* app = g_pGameApp;
    if (!objects || !app)
        return;
    // The quality setting counts the other way from the level of detail: quality 2 gives LOD 0 and
    // quality 0 gives LOD 2. The value is global to the engine, so it is put back to 0 after the
    // loop; a return added inside the loop would leave it set for the textures loaded later.
    ZK.SetTextureLOD(2 - g_GameSettings.r_ObjectsTextureQuality);
    for (TXMLNode* element : TXMLGetChildren(objects)) {
        BLObject* object = app->LoadObject(nullptr, element->GetAttribute("Name", ""));
        if (!object) {
            // Going on with a null object would crash on its first use.
            BL_Util::GetMainLog().Warning(
                "BLSceneLoader::SceneLoad NULL != pObject: \"%s\" skipped",
                element->GetAttribute("Name", "").c_str());
            continue;
        }
        object->Load(element);
    }
    ZK.SetTextureLOD(0);
}

// An entity attaches itself to a scene object during Load, and m_pObject afterwards tells whether
// that worked. The bounds and flags are set only on entities that were kept.
void BLSceneLoader::LoadEntities(TXMLNode* entities) {
    for (TXMLNode* element : TXMLGetChildren(entities)) {
        auto* entity = new BLEntity();
        entity->Load(element);
        // The entity joined its scene object, which owns it; without one
        // (no scene) nothing holds it.
        if (!entity->m_pObject) {
            delete entity;
            continue;
        }
        entity->UpdateSpecialMeshBounds();
        entity->m_bTerrainCulled = true;
        entity->m_bNeedsRefit = true;
    }
}

// Each element becomes a placed system with an emitter made from a template file. Nothing is
// loaded without an application or a particle manager, since the first takes the placed system and
// the second makes the emitter.
void BLSceneLoader::LoadParticleSystems(TXMLNode* systems) {
    BLGameApplication* app = g_pGameApp;
    if (!systems || !app || !g_pBLParticleSystemManager)
        return;
    for (TXMLNode* element : TXMLGetChildren(systems)) {
        // An element carries one of two sets of names. If FileName is absent or empty, the file,
        // origin and rotation are all taken from the "_Human" set, which is also the set that
        // SaveParticleSystems writes.
        std::string file = element->GetAttribute("FileName", "");
        std::string origin = "Origin", rotation = "RotationMatrix";
        if (file.empty()) {
            file = element->GetAttribute("FileName_Human", "");
            origin = "Origin_Human";
            rotation = "RotationMatrix_Human";
        }
        const int index = g_pBLParticleSystemManager->LoadParticleSystemDescriptor(
            g_GameSettings.MakeRootPath("Media\\ParticleSystems\\" + file));
        // -1 means there is no template to place, so the element is dropped before anything is
        // allocated for it.
        if (index == -1)
            continue;
        auto* placed = new BLPlacedParticleSystem();
        placed->m_iTemplate = index;
        // SaveParticleSystems skips placed systems without this flag, so it must be set for the
        // system to reach a saved scene.
        placed->m_bHasEmitter = true;
        placed->m_vOrigin = element->GetChildVector3(origin, 0, 0, 0);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        placed->m_mRotation = element->GetChildMatrix(rotation, identity);
        // CreateEmitter receives the address of the placed system's own matrix, so the rotation
        // has to be read before this call.
        placed->m_pEmitter = g_pBLParticleSystemManager->CreateEmitter(&placed->m_mRotation, index);
        // The manager's dummy emitter belongs to the manager and is not moved. A real emitter
        // starts with its origin, previous and current positions equal, so there is no movement
        // between the two positions at the start.
        if (placed->m_pEmitter && placed->m_pEmitter != g_pBLParticleSystemManager->m_pDummyEmitter)
            placed->m_pEmitter->CurrentPosition = placed->m_pEmitter->PreviousPosition =
                placed->m_pEmitter->Origin = placed->m_vOrigin;
        // Asks for the id stored in the scene, or passes -1 if there is none. This call is also
        // what hands the new system to the application; nothing else here keeps the pointer.
        app->FindFreeId(placed, element->GetChildInt("UID", -1));
    }
}

// Rebuilds the ambient list from the scene. Weights are zeroed before the element is looked up, so
// a scene without ambients does not go on with the weights of the level before it.
void BLSceneLoader::AmbientsLoad() {
    m_Ambients.clear();
    if (g_pBLSoundManager)
        g_pBLSoundManager->SetAmbientWeights(0.0f);
    TXMLNode* ambients = m_pRoot ? m_pRoot->FindChild("Ambients") : nullptr;
    if (!ambients)
        return;
    const float pause = ambients->GetAttributeFloat("pause_time", 20.0f);
    const float dispersion = ambients->GetAttributeFloat("pause_disp", 30.0f);
    // The first wait is the pause plus a random share of the dispersion. With the defaults it lies
    // between 20 and 50: a draw of 0 gives 20, 16384 gives about 35 and 32767 gives 50.
    if (g_pBLGameProcess) {
        g_pBLGameProcess->m_fAmbientPause = pause;
        g_pBLGameProcess->m_fAmbientDispersion = dispersion;
        g_pBLGameProcess->m_fAmbientTimer =
            static_cast<float>(Platform::WinRand()) / 32767.0f * dispersion + pause;
    }
    for (TXMLNode* sound = ambients->FindChild("Sound"); sound;
         sound = ambients->FindNextChild(sound, "Sound")) {
        const std::string file = sound->GetAttribute("file", "");
        const float weight = sound->GetAttributeFloat("weight", 1.0f);
        if (file.empty())
            continue;
        BLSoundEntry* entry =
            g_pBLSoundManager ? g_pBLSoundManager->FindSoundFile(file.c_str()) : nullptr;
        if (entry)
            entry->m_fWeight = weight;
        else
            BL_Util::GetSoundLog().Message(
                "BLSceneLoader::AmbientsLoad impossible to parse sound file %s", file.c_str());
        // A sound the manager does not know is still remembered, so AmbientsSave writes it back
        // and a save does not lose the entry.
        m_Ambients.emplace_back(file, weight);
    }
}

// Writes into m_pRoot, so it does nothing outside a save. The pause values come from the game
// process, or are the same 20 and 30 that AmbientsLoad assumes.
void BLSceneLoader::AmbientsSave() {
    if (!m_pRoot)
        return;
    TXMLNode* ambients = m_pRoot->AddChild("Ambients");
    ambients->SetAttribute("pause_time",
                           g_pBLGameProcess ? g_pBLGameProcess->m_fAmbientPause : 20.0f);
    ambients->SetAttribute("pause_disp",
                           g_pBLGameProcess ? g_pBLGameProcess->m_fAmbientDispersion : 30.0f);
    for (const auto& [file, weight] : m_Ambients) {
        TXMLNode* sound = ambients->AddChild("Sound");
        sound->SetAttribute("file", file);
        sound->SetAttribute("weight", weight);
    }
}

// Loads the common camera settings over cameras that already exist. The file, its Cameras element
// and the world scene are each optional; if one is missing, the cameras keep what the scene gave
// them.
void BLSceneLoader::ApplyGlobalSettings() {
    const std::string path = g_GameSettings.MakeRootPath("Media\\GlobalSettings.xml");
    if (!ZK.FileSystem.FileExists(path))
        return;
    // Declared out here because the root node belongs to this document, which therefore has to
    // outlive the loop below.
    std::unique_ptr<TXMLDoc> doc;
    TXMLNode* root = SettingsRoot(doc, path, "GlobalSettings.xml");
    if (!root)
        return;
    TXMLNode* cameras = root->FindChild("Cameras");
    if (!cameras || !g_pWorldScene)
        return;
    for (TXMLNode* element : TXMLGetChildren(cameras)) {
        const std::string name = element->GetAttribute("Name", "");
        for (BLCamera* camera : g_pWorldScene->Cameras())
            if (camera->GetName() == name) {
                // The element goes through the same Load as the scene's own camera element. The
                // first camera with the name takes it and the search ends there.
                camera->Load(element);
                break;
            }
    }
}

// Starts the tree that the rest of SceneSave hangs its elements on, and leaves it in m_pRoot for
// AmbientsSave. It needs m_pDoc to be created first and returns null otherwise.
TXMLNode* BLSceneLoader::SceneHeaderSave(const std::string& name) {
    if (!m_pDoc)
        return nullptr;
    m_pRoot = m_pDoc->CreateNode("Scene");
    m_pRoot->SetAttribute("Name", name);
    // The name is built from the current level, not from the attribute that was loaded: a level
    // name of "Arena" gives "StartScreenArena.dds".
    m_pRoot->SetAttribute("LoadScreen", "StartScreen" + g_GameSettings.LevelName + ".dds");
    m_pRoot->SetAttribute("MovieIntro", m_strMovieIntro);
    m_pRoot->SetAttribute("MovieOutro", m_strMovieOutro);
    // The three colours are taken from the engine as they stand now, so a change made since the
    // load is saved.
    m_pRoot->AddChildVector3("AmbientColor",
                             D3DXVECTOR3(ZK.AmbientLight.r, ZK.AmbientLight.g, ZK.AmbientLight.b));
    m_pRoot->AddChildVector3("ShadowColor",
                             D3DXVECTOR3(ZK.ShadowColor.r, ZK.ShadowColor.g, ZK.ShadowColor.b));
    m_pRoot->AddChildVector3(
        "SpecularColor", D3DXVECTOR3(ZK.SpecularColor.r, ZK.SpecularColor.g, ZK.SpecularColor.b));
    m_pDoc->SetRoot(m_pRoot);
    return m_pRoot;
}

// Builds a new document from the live scene and writes it to path. asSave selects a saved game
// over an edited level, which decides whether the ground files are written and whether the match
// state or the match options are stored. The result is true only if the scene file and the
// walkable map were both written and no particle system lacked a name.
bool BLSceneLoader::SceneSave(const std::string& path, bool asSave) {
    delete m_pDoc;
    m_pDoc = TXMLDoc::Create();
    if (!m_pDoc) {
        ZK.FatalError(Platform::Utf8ToCp1251(
                          "Ошибка создания scene.xml. Возможно, не установлен MSXML parser")
                          .c_str(),
                      "Error");
        return false;
    }
    SceneHeaderSave("Scene");
    BLGameApplication* app = g_pGameApp;
    if (g_pBLTerrain) {
        g_pBLTerrain->Save(m_pRoot);
        // A saved game reads the level's own ground back from the level folder,
        // which only the editor's save changes. The ground goes beside the scene
        // file: a level saved elsewhere leaves the running level's files alone.
        if (!asSave) {
            // The last slash stays in the folder: "Levels/Arena/Scene.xml" gives "Levels/Arena/".
            // A bare file name gives an empty folder.
            const std::size_t slash = path.find_last_of("/\\");
            g_pBLTerrain->SaveLevelFiles(slash == std::string::npos ? std::string()
                                                                    : path.substr(0, slash + 1));
        }
    }
    if (g_pBLGameUI && g_pBLGameUI->m_pMiniMap)
        g_pBLGameUI->m_pMiniMap->Save(m_pRoot);
    TXMLNode* hdr = m_pRoot->AddChild("HDR");
    hdr->AddChildInt("GlareType", m_iGlareType);
    hdr->AddChildFloat("KeyValue", ZK.HDR.MiddleGray);
    hdr->AddChildFloat("ExposureValue", ZK.HDR.ManualExposure);
    hdr->AddChildInt("EnableManualExposure", ZK.HDR.EnableManualExposure);
    hdr->AddChildInt("ToneMap", ZK.HDR.EnableToneMap);
    hdr->AddChildInt("BlueShift", ZK.HDR.EnableBlueShift);
    hdr->AddChildInt("AutoLuminance", ZK.HDR.AutoLuminance);
    if (app && app->m_pFog)
        app->m_pFog->Save(m_pRoot);
    if (app && app->m_pSky)
        app->m_pSky->Save(m_pRoot);
    if (app && app->m_pWater)
        app->m_pWater->Save(m_pRoot);
    TXMLNode* cameras = m_pRoot->AddChild("Cameras");
    TXMLNode* lights = m_pRoot->AddChild("Lights");
    if (app) {
        for (BLCamera* camera : app->m_Cameras)
            camera->Save(cameras);
        for (BLLight* light : app->m_LightObjects)
            light->Save(lights);
    }
    // A saved game's walkable map goes beside the scene file.
    const bool mapSaved = !g_pBLAI || g_pBLAI->SaveToScene(m_pRoot, asSave);
    TXMLNode* objects = m_pRoot->AddChild("Objects");
    TXMLNode* entities = m_pRoot->AddChild("Entities");
    if (app) {
        // Matches the AI's trigger and spawn marker objects. They are written even with no
        // entities on them, whereas other empty objects are left out.
        auto isMarker = [](const BLObject* object) {
            return g_pBLAI &&
                   (object == g_pBLAI->m_pTriggerMarker || object == g_pBLAI->m_pSpawnMarker);
        };
        for (BLObject* object : app->m_SceneObjects)
            if (!object->m_Entities.empty() || isMarker(object))
                object->Save(objects);
        // The entities of the markers and of the spawn point object are left out of the Entities
        // element, although the objects themselves may stand in Objects above.
        for (BLObject* object : app->m_SceneObjects) {
            if (isMarker(object) || object->m_Name == "SpawnPoint/SpawnPoint.zko")
                continue;
            for (BLEntity* entity : object->m_Entities)
                entity->Save(entities);
        }
    }
    // Set by SaveParticleSystems and read when the file name is chosen, so the particle systems
    // have to be written before the document is saved.
    bool badName = false;
    SaveParticleSystems(m_pRoot, &badName);
    if (g_pBLGameProcess) {
        if (asSave)
            g_pBLGameProcess->SaveState(m_pRoot);
        else
            g_pBLGameProcess->Save(m_pRoot);
    }
    // The file names remembered by SceneLoad are written back, so the saved scene refers to the
    // same units, mission and music.
    m_pRoot->AddChild("Units")->SetAttribute("File", m_strUnitsFile);
    m_pRoot->AddChild("Mission")->SetAttribute("File", m_strMissionFile);
    m_pRoot->AddChild("MusicTheme")->SetAttribute("File", m_strMusicFile);
    AmbientsSave();
    // With a nameless particle system the scene goes to a separate file, for example
    // "Scene.xml_badps", and the file under the asked name is left untouched. A failed walkable
    // map does not stop this write; it only turns the result to false.
    const bool saved = m_pDoc->Save(badName ? path + "_badps" : path);
    delete m_pDoc;
    m_pDoc = nullptr;
    // The root went with the document. AmbientsSave tests this pointer, so it must be null between
    // saves.
    m_pRoot = nullptr;
    return saved && mapSaved && !badName;
}

// Writes the placed systems that have an emitter. badName is an output that also acts as a latch:
// it has to be false on entry and is never cleared here.
void BLSceneLoader::SaveParticleSystems(TXMLNode* root, bool* badName) {
    TXMLNode* systems = root->AddChild("ParticleSystems");
    if (!g_pWorldScene)
        return;
    for (BLPlacedParticleSystem* placed : g_pWorldScene->PlacedParticleSystems()) {
        if (!placed->m_bHasEmitter)
            continue;
        const std::string name =
            g_pBLParticleSystemManager
                ? g_pBLParticleSystemManager->GetDescriptorName(placed->m_iTemplate)
                : std::string();
        // The flag keeps the log line and the message box to one per save, however many names are
        // missing. The loop goes on, and a nameless system is still written with an empty file
        // name.
        if (name.empty() && !*badName) {
            *badName = true;
            BL_Util::GetMainLog().Message(
                "BLSceneLoader::SceneSave the attempt to save empty emitter name has detectedsave "
                "to file will be performed with other name (as was+ _badps) to avoid broken "
                "scene.xml");
            ZK.FatalError("BLSceneLoader::SceneSave the attempt to save empty emitter name has "
                          "detected",
                          "Error");
        }
        TXMLNode* emitter = systems->AddChild("Emitter");
        emitter->SetAttribute("FileName_Human", name);
        emitter->AddChildVector3("Origin_Human", placed->m_vOrigin);
        emitter->AddChildMatrix("RotationMatrix_Human", placed->m_mRotation);
        emitter->AddChildInt("UID", placed->m_iId);
        // The scene holds just the template's name, the place, the rotation and the id, so changes
        // to the template itself go to its own file through the editor. Clearing the flag keeps
        // the next save from writing the file again without a new change.
        if (placed->m_bModified) {
            if (g_pBLEditor)
                g_pBLEditor->SaveParticleSystemXml(placed->m_iTemplate);
            placed->m_bModified = false;
        }
    }
}
