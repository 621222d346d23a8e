// The level files' reader and writer: the scene file ("Scene.xml"), the
// mission file, the units file and the unit settings file, each in the level
// form (what the editor writes and a level load reads) and the saved-game form.
// It makes cameras, lights, entities and placed particle systems itself and
// hands every other element to the object that owns it. Building a level
// reaches every part of the game, so its code is the application's
// (App/Shell/BL_SceneLoader*.cpp); this declaration is all the rest needs.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Base/BL_Singleton.h"

class BLEntity;
class BLUnit;
class TXMLDoc;
class TXMLNode;

class BLSceneLoader : public BLSingleton {
public:
    static constexpr const char* DefaultMusic = "Media/Music/Veltara_WiP_muzic_01.mp3";
    // Saved squad counts above this are refused: the squads are made up front.
    static constexpr int MaxSquads = 4096;

    BLSceneLoader();
    ~BLSceneLoader() override;

    // ---- Scene file ----
    // False when the level cannot go on (no MissionOptions); an unreadable
    // file ends the process.
    bool SceneLoad(const std::string& path, bool fromSave);
    // False when nothing (or not everything) could be written.
    bool SceneSave(const std::string& path, bool asSave);
    void AmbientsLoad();
    void AmbientsSave();
    TXMLNode* SceneHeaderSave(const std::string& name);
    void ApplyGlobalSettings();

    // ---- Mission file ----
    void MissionLoad(const std::string& path, bool fromSave);
    bool MissionSave(const std::string& path, bool asSave);
    TXMLNode* MissionNameSave(const std::string& name);

    // ---- Units file and unit settings ----
    void UnitsLoad(const std::string& path, bool fromSave);
    void UnitsPostLoad();
    bool UnitsSave(const std::string& path, bool asSave);
    void SettingsLoad(const std::string& path);

    TXMLDoc* m_pDoc = nullptr;
    TXMLNode* m_pRoot = nullptr;
    std::string m_strMissionFile;
    std::string m_strUnitsFile;
    std::string m_strMusicFile = DefaultMusic;
    std::string m_strMovieIntro;
    std::string m_strMovieOutro;
    std::vector<std::pair<std::string, float>> m_Ambients;
    // The HDR glare type of the scene (the engine keeps the other HDR values).
    int m_iGlareType = 2;

    TXMLNode* m_pMissionRoot = nullptr;
    TXMLNode* m_pUnitsRoot = nullptr;
    TXMLDoc* m_pUnitsDoc = nullptr;
    std::map<BLUnit*, TXMLNode*> m_PendingRefs;

    static inline BLSceneLoader* s_pInstance = nullptr;

private:
    // The "Settings" root of a settings file held in doc, or null after the
    // fatal report of a file that cannot be read or lacks that root (the
    // report names the file as shownName).
    static TXMLNode* SettingsRoot(std::unique_ptr<TXMLDoc>& doc, const std::string& path,
                                  const char* shownName);
    void LoadCameras(TXMLNode* cameras);
    void LoadHDR(TXMLNode* hdr);
    void LoadLights(TXMLNode* lights);
    void LoadObjects(TXMLNode* objects);
    void LoadEntities(TXMLNode* entities);
    void LoadParticleSystems(TXMLNode* systems);
    void SaveParticleSystems(TXMLNode* root, bool* badName);
};

inline BLSceneLoader*& g_pBLSceneLoader = BLSceneLoader::s_pInstance;
