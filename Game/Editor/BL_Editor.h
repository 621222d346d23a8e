// The world editor inside the game: the singleton with its "Editor" dialog of
// seven tab pages beside the game window, the editor modes and their switches,
// the per-frame work, and the terrain brush that paints the blend texture and
// sculpts the height map.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Base/BL_EditorView.h"
#include "Foundation/Base/BL_Singleton.h"
#include "D3DX/Math/D3DX9Math.h"
#include "D3DX/Mesh/D3DX9Anim.h"
#include "D3DX/Mesh/D3DX9Mesh.h"
#include "Dialogs/Dialogs.h"
#include "Editor/BL_EditorThumbnails.h"

struct BLCameraPathPoint;
class BLEntity;
class BLObject;
class BLUnit;
class BLStaticTerrainDecal;
struct BLPlacedParticleSystem;
class BLAction;
class SEEntitiesProjector;
class BLParticleGroup;
namespace Zelkor {
class ZKEmitter;
class ZKMaterial;
class ZKTexture;
} // namespace Zelkor

// What the mouse and the keys do; held by the game application.
enum BLEditorModeValue : int {
    BLEditorModeGame = 0,
    BLEditorModeWorld = 1,
    BLEditorModeDecals = 2,
    BLEditorModeCameraPath = 3,
    BLEditorModeWalkable = 4,
};

struct BLEditorPage {
    std::int32_t iPageId;
    std::int32_t iDialogId;
    HWND hWindow;
    DLGPROC pProc;
    TCITEMA Item;
};

struct BLEditorBrush {
    std::uint8_t bSquare;
    float fRadius;
    D3DXVECTOR3 vCentre;
    std::uint32_t dwOutlineColor;
    float fOpacity;
    float fHardness;
    std::uint32_t dwPaintColor; // only the alpha byte is used (layer 4)
    float fSpeed;
    std::int32_t iLayer; // 0 erase, 1 red, 2 green, 3 blue, 4 alpha; below 4 also masks heights
};

class BLEditor : public BLSingleton, public BLEditorView {
public:
    static constexpr int PageCount = 7;
    static constexpr int DialogId = 113;
    static constexpr int TabControlId = 1014;
    static constexpr int FocusButtonId = 1034;
    static constexpr int SaveButtonId = 1035;
    // The page table, in tab order.
    static BLEditorPage s_Pages[PageCount];

    BLEditor();
    ~BLEditor() override;
    BLEditor(const BLEditor&) = delete;
    BLEditor& operator=(const BLEditor&) = delete;

    // ---- Dialog ----
    void CreateEditorWindow(HWND gameWindow);
    // The game's own start: the dialog (GTK's start and every page's controls) is
    // made when the editor is first entered, not before the main menu shows.
    void AttachGameWindow(HWND gameWindow) { m_hGameWindow = gameWindow; }
    static INT_PTR EditorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void CreatePages(HWND dialog);
    void OnTabNotify(const NMHDR* header);
    void ToggleFocus();
    virtual void SetActivePage(int page, bool refresh = false);
    // The Map (1) or Terrain (2) page shows the scene's values.
    void FillPageFromScene(int page);
    HWND GetPageWindow(int page) const;
    HWND GetDialog() const { return m_hDialog; }

    // ---- Modes ----
    void DeselectAllUnits();
    void EnterGameMode();
    virtual void EnterWorldEditMode();
    void EnterCameraPathMode();
    void EnterDecalEditMode();
    void EnterPassabilityEditMode();
    void ToggleEditorMode();
    int GetState() const; // the editor mode

    // ---- Selection, placing and transforms (BL_EditorSelection.cpp) ----
    void ClearSelection();
    // Adds an entity to the selection and marks it; false when it is there.
    bool SelectEntity(BLEntity* entity);
    void SelectAllEntities();
    void SelectSameModelEntities();
    void StartPlacingEntity(const std::string& modelFile);
    void StartPlacingUnit(const BLUnit* prototype);
    void DuplicateSelection();
    void PlaceAtCursor();
    void DeleteSelection();
    void DropSelectionToGround();
    void MoveSelection(const D3DXVECTOR3& offset);
    void RotateSelection(const D3DXVECTOR3& angles, bool reset, bool withUnits);
    void ScaleSelection(const D3DXVECTOR3& factors, bool reset);
    void OnRightButtonDown(); // remembers the mouse position
    void OnRightDrag(float frameTime);
    void OnRightButtonUp();
    void OnShiftWheel(float frameTime);
    void SetWaterMirrorForSelected(bool on);
    void SetShadowReceiverForSelected(bool on);
    void SetShadowCasterForSelected(bool on);
    // Hooks of the Objects and Water pages; the pages fill them in.
    virtual void ShowTransformValues();
    virtual void RefreshWaterPage(HWND page, bool planeShown);
    virtual void UpdateObjectsPageSelection(HWND page, bool enabled);
    virtual void RefreshParticlesPage(HWND page);
    // Drops what is being placed (level unload, mode switches).
    void ForgetPlacing();

    // ---- Objects page brush (Pages/BL_EditorObjectsPage.cpp) ----
    // One stroke of the brush around the cursor's ground point: scatters one
    // copy of the chosen model where it overlaps nothing, or erases the
    // chosen model's copies in range.
    void GenerateObjects();
    void RemoveObjects();
    // Dense areas give up after this many tries in one stroke.
    static constexpr int MaxGenerationAttempts = 256;
    // The model list: each folder under root (no hidden or dot folders) with
    // its model files (".zko", ".x", ".ZKO", ".X"), by name; the characters
    // are the ".x" and ".X" files of their folder.
    struct ModelFolder {
        std::string Name;
        std::vector<std::string> Files;
    };
    static std::vector<ModelFolder> ListModelFolders(const std::string& root);
    static std::vector<std::string> ListCharacterFiles(const std::string& folder);
    // The transform tool of typed values and drags: move 8, rotate 16, scale
    // 32; the axis bits stay.
    void SetTransformTool(int tool);
    // The brush on or off (page: the Objects page, null for a call from code).
    void SetMultiAddMode(HWND page, bool on);
    // Puts the typed values on every selected entity and unit by the tool.
    void ApplyTransformValues(const D3DXVECTOR3& values);
    // Which of the page's selection controls a selection enables.
    struct SelectionControls {
        bool Any = false;        // all but the two groups below
        bool Values = false;     // the typed x, y, z (one object only)
        bool Properties = false; // caster, receiver, water mirror (entities only)
    };
    static SelectionControls ObjectsPageControls(std::size_t entities, std::size_t units);

    // ---- Model thumbnails (BL_EditorThumbnails.cpp) ----
    void SetCurrentModelName(const std::string& name);
    // Brings the preview button's picture up to date for the current model,
    // drawing the picture first when the model is new or was replaced.
    void RenderThumbnail();
    // The preview button's picture: PictureSize squared 0xAARRGGBB, or none.
    void SetPreviewPicture(const std::vector<std::uint32_t>* argb);
    void LoadThumbsCache();
    void SaveThumbsCache();
    BLThumbEntry* FindThumb(const std::string& name);
    std::vector<BLThumbEntry> m_ThumbCache;

    // ---- Decals page path tool (Pages/BL_EditorDecalsPage.cpp) ----
    // Walks the path's segments in order, each from its first point: place
    // gets the point and the segment's heading (degrees) and answers the step
    // to the next one. A step of 0 or less ends the segment; with alongGround
    // the height stays that of the segment's first point. A zero-length
    // segment is skipped. Answers the number of places.
    using PathPlace = std::function<float(const D3DXVECTOR3& point, float yaw)>;
    static int WalkPath(const std::vector<D3DXVECTOR3>& path, bool alongGround,
                        const PathPlace& place);
    // Fills the path with decals of the image (spaced by their width x
    // offset scale) or with copies of the model (spaced by their depth +
    // offset scale); an offset scale of 0 or less counts as 1. An empty name
    // (a cancelled file dialog) places nothing.
    void GenerateDecalsByPath(const std::string& image, const std::string& normalMap,
                              float sizeScale, float baseRotation, float offsetScale);
    void GenerateObjectsByPath(const std::string& modelFile, float sizeScale, float baseRotation,
                               float offsetScale);
    // The tool on or off (page: the Decals page, null for a call from code);
    // off empties the path.
    void SetDecalPathTool(HWND page, bool on);
    void DrawDecalPath();

    // ---- Keys and mouse of the editor modes (BL_EditorKeys.cpp) ----
    // A mouse event is its button (0 left, 1 right, 3 the wheel), with
    // BLInputMouse::Held for a held button or BLInputMouse::Up for a release;
    // a press has neither.
    void OnCtrlKey(int code, bool alt);
    void OnAltKey(int code);
    void OnPlainKey(int code); // also the held Shift+arrows and mode 2's arrows
    void OnMouse(int event);

    // ---- File and map commands (BL_EditorCommands.cpp) ----
    void OpenCharacterFile();
    void OpenModelFile();
    void OpenParticleSystemFile();
    void SaveMissionAs();
    void SavePassabilityFiles();
    void OpenDecalTexture();
    void StartPlacingDecal(const std::string& image, const std::string& normalMap,
                           const std::string& third);
    void DuplicateDecal();
    void PlaceDecalAtCursor();
    void PaintCellsClearAtCursor();
    void ClearCellAtCursor();
    void PaintCellsMarkedAtCursor();
    void StampSelectionOnWalkableMap();
    void ReloadSelectionMasks();
    void ClearEntitiesLayer();
    void ProjectAllEntities();
    void ToggleWalkableMapView();
    void BeginPassabilityRect();
    void DragPassabilityRect();
    void EndPassabilityRect();
    void CreateGroupFromSelection();
    void ClearAllGroups();
    void StartEditingAction(int type);
    void SetActionPointAtCursor();
    void ToggleEditedActionActive();
    void CommitAction();
    void DiscardAction();
    void ExportUITemplateTexts();

    // ---- Per frame ----
    void Update(float frameTime);
    void DrawOverlay();
    // The pulsing highlight: alpha w·A, red 255 + w·(R - 255), green w·G, blue
    // 0, with w = 0.5 + 0.5 sin(7 t) for the selection colour's A, R, G bytes.
    static std::uint32_t HighlightColor(std::uint32_t selectionColor, float seconds);
    // The twelve edges of an axis-aligned box; answers their count.
    static int BoxEdges(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax,
                        const std::function<void(const D3DXVECTOR3&, const D3DXVECTOR3&)>& line);
    // Draws the brush outline; a radius of 0 or less means the brush radius.
    void DrawBrushCircle(const D3DXVECTOR3& point, float radius);

    // ---- Terrain brush ----
    void PaintTerrainTexture();
    void EditTerrainHeight(int channel);

    // ---- Camera-path editing (the application's edited path) ----
    void AddOrPreviewCameraPathPoint();
    void PlayCameraPath();
    void ResetCameraPath();
    void SaveCameraPathAs();
    void OpenCameraPath();
    void SelectNextCameraPathPoint(bool next); // false: the previous one
    void DuplicateSelectedCameraPathPoint();
    void DeleteSelectedCameraPathPoint();
    void ChangeSelectedPathPoint(float speed, float delay);
    void ToggleCameraPathSplines();
    BLCameraPathPoint* SelectedPathPoint() const;

    // Where the editor's saves start: the user's own folder for the running
    // level ("<data>/Levels/<level>/", made when missing), never the
    // installed data tree. Ends with a slash.
    static std::string UserLevelFolder();

    // ---- Shared page helpers ----
    void InitSliderEdit(int value, HWND edit, HWND trackbar, int minimum, int maximum);
    // One trackbar and its number box agree: from the trackbar, the box shows
    // its position; from the box (at most 7 characters), the number is held to
    // the trackbar's range and the trackbar follows. Returns the number.
    static int SyncSliderEdit(HWND edit, HWND trackbar, bool fromTrackbar);
    // The trackbar position that shows a value kept as position x factor,
    // held to the trackbar's range. A page writes a value back only when its
    // trackbar stands elsewhere, so a value no position can show exactly is
    // kept until its own control is moved.
    static int ShownPosition(HWND trackbar, float value, float factor);
    static LRESULT EditBoxProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
    HWND AddToolTip(HWND control, const char* text);
    static void FilterNumericEdit(HWND edit);
    // Keeps digits, one '.', and a '-' in first place; true when anything went.
    static bool FilterNumericText(char* text);
    void SetButtonImage(HWND button, int bitmap, int size);
    // A 32 x 32 picture of the texture's file, looked up in the game root's
    // folder (which becomes the current folder); no texture or an unreadable
    // file clears the button's image.
    void SetButtonTexture(const char* folder, const Zelkor::ZKTexture* texture, HWND button);

    // Page operations the shared helpers call; the pages fill them in.
    virtual void ApplyMapPage(HWND edit, bool fromTrackbars);
    virtual void ApplyTerrainPage(HWND edit, bool fromTrackbars);
    virtual void ApplyTypedTransform();
    virtual void ApplyParticlesPage();
    virtual void ApplyWaterPage();
    virtual void SaveSceneAs();
    virtual void SaveUnitsFileAs();
    virtual void SaveParticleSystemXml(int templateIndex);

    // ---- The view the world's selection and particle groups use ----
    int EditorPageShown() const override { return m_iCurrentPage; }
    bool IsPreviewingPathPoint() const override { return m_bPreviewingPoint != 0; }
    void ClearEditorSelection() override { ClearSelection(); }
    std::vector<BLPlacedParticleSystem*>& SelectedParticleSystems() override {
        return m_SelectedParticleSystems;
    }
    void SelectPathPoint(BLCameraPathPoint* point) override { m_pSelectedPathPoint = point; }
    void SaveParticleDescriptor(int templateIndex) override {
        SaveParticleSystemXml(templateIndex);
    }

    // ---- Particles page (Pages/BL_EditorParticlesPage.cpp) ----
    static INT_PTR ParticlesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    void InitParticlesPage(HWND page);
    void OnParticlesPageCommand(int code, HWND page, int id, HWND control);
    void ShowParticleValue(HWND edit, HWND page, std::uint32_t flags, std::uint32_t mask,
                           int checkBox, HWND secondEdit, float value, float secondValue);
    // The name without a "_P" and three characters at its end ("fire_P123" -> "fire").
    static std::string StripTemplateSuffix(const std::string& name);
    // The live emitter the Particles page works on: the shown system's on its
    // own page, the selected group member's from the PS Groups page.
    Zelkor::ZKEmitter* ShownParticleEmitter() const;
    int MakeParticleSystemFromShown(const char* name = nullptr); // template index or -1
    void CreateParticleSystemTemplate();
    void SaveShownParticleSystem();

    // ---- PS Groups page (Pages/BL_EditorPSGroupsPage.cpp) ----
    // The first "PS_Group_%02d" no group of the manager bears.
    static std::string NextParticleGroupName();
    // Keeps digits, a '-' in first place and the first '.'; the start-time rule.
    static void FilterStartTimeText(char* text);
    BLParticleGroup* CreateParticleGroup();
    // Adds a copy of the descriptor's system, named after the group, to the
    // selected group; the new member's emitter or null.
    Zelkor::ZKEmitter* AddParticleGroupMember(const std::string& descriptorPath);
    void RemoveParticleGroupMember(int member);
    // Swaps a member's system for the descriptor's own template (no copy).
    Zelkor::ZKEmitter* ChangeParticleGroupMember(int member, const std::string& descriptorPath);
    void DeleteParticleGroup(int position);
    void SetParticleGroupMemberStart(int member, char* text);
    // The page's dialog (125): group list 1085, member list 1088, tool
    // buttons 1089..1099 (command = id - 1089).
    static INT_PTR PSGroupsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    void InitPSGroupsPage(HWND page);
    void OnPSGroupsPageCommand(HWND page, int command);
    INT_PTR OnPSGroupsPageNotify(int id, HWND page, const NMHDR* header);
    // Fills the member list from the selected group.
    void FillPSGroupMembers(HWND page);

    // ---- Map page and horizon dialog (Pages/BL_EditorMapPage.cpp) ----
    static INT_PTR MapPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    void InitMapPage(HWND page);
    // Shows the scene's sky, fog, sun and engine colours on the page.
    void RefreshMapPage(HWND page);
    void OnMapPageCommand(int id, int code, HWND control);
    static INT_PTR HorizontConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void FillHorizontConfig();
    void ApplyHorizontConfig();
    void OnHorizontConfigCommand(int id, int code, HWND control, HWND dialog);

    // ---- Terrain page (Pages/BL_EditorTerrainPage.cpp) ----
    static INT_PTR TerrainPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    void InitTerrainPage(HWND page);
    // Makes a texture layer the brush layer and shows it; a layer the
    // terrain does not have changes nothing.
    void SelectTerrainLayer(int layer, HWND page);
    // The brush layer and the two scale boxes from the scene.
    void RefreshTerrainPage(HWND page);
    void OnTerrainPageCommand(int id, int code, HWND page, HWND control);
    // An image file chosen and loaded as an engine texture; null when cancelled.
    Zelkor::ZKTexture* LoadTerrainLayerTexture();
    void SetTerrainLayerDust(int layer, int templateIndex);
    Zelkor::ZKTexture* GetTerrainLayerDiffuse(int layer) const;

    // ---- Static-mesh batching (BL_EditorBatching.cpp) ----
    // "%s_m%02d_p%02d.X": the model's title, the mesh part, the patch.
    static std::string BatchedMeshFileName(const std::string& modelTitle, int mesh, int patch);
    // One copy of the source per world matrix into the target (which holds
    // them all), re-centred on the copies' bounding sphere; the centre goes
    // out. Tree crowns only move: positions + translation, tangent = the
    // translation. False when the target cannot hold them or a lock fails.
    static bool MergeMeshCopies(D3DXVECTOR3* centre, ID3DXMesh* source, ID3DXMesh* target,
                                const std::vector<D3DXMATRIX>& worlds, bool treeCrown);
    // The same with each entity's matrix of the frame; the entities join the
    // selection (they are deleted when the batching ends).
    bool MergeMeshInstances(D3DXVECTOR3* centre, ID3DXMesh* source, ID3DXMesh* target,
                            D3DXFRAME* frame, const std::vector<BLEntity*>& entities,
                            bool treeCrown);
    // Per material: its effect file (the batched tree-crown effect for a lone
    // "TreeCrownSprite.fx"), its custom parameters, then "Texture%02d" for
    // each used texture stage. Freed with FreeEffectInstances.
    static D3DXEFFECTINSTANCE*
    BuildEffectInstances(const std::vector<Zelkor::ZKMaterial*>& materials);
    static void FreeEffectInstances(std::size_t count, D3DXEFFECTINSTANCE* instances);
    // Merges, per model and terrain patch, the copies of each mesh part into
    // one "%s_m%02d_p%02d.X" under "Media/ZKO/<level>", deletes the merged
    // entities and places one entity per file; the level's "scene.xml" is
    // copied to "scene_batching_backup.xml" first. Drives the Map page's
    // progress bar and the button's caption.
    void BatchStaticMeshes(HWND page, HWND button);

    // ---- Water page (Pages/BL_EditorWaterPage.cpp) ----
    static INT_PTR WaterPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    void InitWaterPage(HWND page);
    // Relists the planes as "Plane %02d".
    void ResetWaterPage();
    void OnWaterPageCommand(HWND page, int code, int id, HWND control);
    INT_PTR OnWaterPageNotify(HWND page, const NMHDR* header);
    void OnWaterPageScroll(HWND page);
    // Appends a plane and its row; deletes the selected plane (no question).
    void CreateWaterPlane(HWND page);
    void DeleteSelectedWaterPlane(HWND page);
    // A button's image: 32x32 pixels of one colour, 0xRRGGBBFF.
    static void SetColorButton(HWND button, std::uint32_t color);
    // The colour dialog opened on a 0xRRGGBBxx colour; false when cancelled,
    // else the chosen bytes.
    bool ChooseColor(std::uint32_t current, int& r, int& g, int& b) const;

    // ---- Brush arithmetic on plain buffers (the terrain calls go through these) ----
    // Paints 32-bit A8R8G8B8 texels; the centre is in texels already scaled.
    static void PaintTexels(const BLEditorBrush& brush, std::uint32_t* texels, int width,
                            int height, int pitchTexels, float texelsPerUnit);
    using HeightGet = std::function<int(int x, int z)>;
    using HeightPut = std::function<void(int x, int z, int value)>;
    using MaskGet = std::function<float(int x, int z)>;
    static void EditHeights(const BLEditorBrush& brush, int mode, int gridWidth, int gridHeight,
                            float cellSize, const HeightGet& get, const HeightPut& put,
                            const MaskGet& mask);
    using LineSink = std::function<void(const D3DXVECTOR3& a, const D3DXVECTOR3& b)>;
    using HeightAt = std::function<float(float x, float z)>;
    static int OutlineBrush(const BLEditorBrush& brush, const D3DXVECTOR3& point, float radius,
                            const HeightAt& height, const LineSink& line);

    // ---- Fields, in their order ----
    BLEditorBrush m_Brush{};
    int m_iCurrentPage = 1;
    std::uint8_t m_bMinimised = 0;
    HWND m_hHorizonDialog = nullptr;
    void* m_pShownParticleSystem = nullptr;
    void* m_pSelectedGroup = nullptr;
    void* m_pSelectedGroupMember = nullptr;
    int m_iHeightEditMode = 0; // 0 raise, 1 lower, 2 smooth
    std::uint8_t m_bConstrainDiffuseWrap = 0;
    std::uint8_t m_bConstrainNormalWrap = 0;
    std::uint8_t m_bEditHeight = 0;
    std::uint8_t m_bEditHeightAlpha = 0;
    void* m_pShownSelection = nullptr;
    float m_fDragSensitivity = 10.0f;
    int m_iTransformFlags = 15;
    float m_fLastMouse[2] = {0.0f, 0.0f};
    std::uint8_t m_bModelsList = 1;
    std::uint8_t m_bGenerationBrush = 0;
    std::uint8_t m_bGenerate = 1;
    float m_fGenerationRadius = 1000.0f;
    D3DXVECTOR3 m_vRandomRotationMax{0.0f, 360.0f, 0.0f};
    float m_fMinObjectSize = 1.0f, m_fMaxObjectSize = 1.0f;
    std::uint8_t m_bCheckCollisions = 1;
    // What the brush gives its objects (the page's property boxes): shadow
    // caster, shadow receiver, water mirror, breakable.
    std::uint8_t m_GenerationProperties[4] = {};
    HWND m_hGenerationDialog = nullptr;
    std::vector<char*> m_ModelPaths;
    std::uint8_t m_bDecalPathTool = 0;
    std::vector<D3DXVECTOR3> m_DecalPath;
    int m_iSelectedWater = -1;
    float m_fWaterCorner1[2] = {-FLT_MAX, -FLT_MAX};
    float m_fWaterCorner2[2] = {0.0f, 0.0f};
    HWND m_hPreview = nullptr;
    char m_szCurrentModel[260] = {};
    std::uint8_t m_bThumbnailRequest = 0;
    std::uint8_t m_bThumbnailsChanged = 0;
    BLEntity* m_pPlacedEntity = nullptr;
    BLUnit* m_pPlacedUnit = nullptr;
    BLStaticTerrainDecal* m_pPlacedDecal = nullptr;
    int m_iPlacedParticleSystem = -1;
    void* m_pPlacedParticleGroup = nullptr;
    std::uint8_t m_bNewTemplatePending = 0;
    std::uint8_t m_bPlacingEntity = 0;
    int m_iPlacingUnit = 0;
    std::uint8_t m_bPlacingDecal = 0;
    std::vector<BLPlacedParticleSystem*> m_SelectedParticleSystems;
    std::list<BLEntity*> m_SelectedEntities;
    BLCameraPathPoint* m_pSelectedPathPoint = nullptr;
    std::uint8_t m_bPreviewingPoint = 0;
    BLObject* m_pPlacedObject = nullptr;

    // The mission action being made (Alt+K, Alt+L) until it is committed or
    // discarded, with the corner toggle of an area's two clicks.
    BLAction* m_pEditedAction = nullptr;
    bool m_bEditingAction = false;
    bool m_bCornerToggle = true;
    // Reads the objects' walkable-map masks once and keeps them.
    std::unique_ptr<SEEntitiesProjector> m_pProjector;

    // Brush stroke state shared by the Terrain and Objects brushes.
    float m_fStrokeTimer = 0.0f;
    D3DXVECTOR3 m_vLastStroke{0.0f, 0.0f, 0.0f};
    float m_fDecalRefresh = 0.0f;

    HWND m_hDialog = nullptr;
    HWND m_hGameWindow = nullptr;
    bool m_bDialogTried = false;
    // Pages the scene loader asked to refresh before the dialog existed
    // (bit 1 Map, bit 2 Terrain): filled when the dialog is made.
    int m_iStalePages = 0;
    HIMAGELIST m_hImageList = nullptr;

    static inline BLEditor* s_pInstance = nullptr;
    static inline WNDPROC s_pPreviousEditProc = nullptr;

private:
    bool SwitchAllowed(int mode) const;
    void SetMode(int mode);
    void ShowDialog(bool show);
    void BoundMouse(bool wholeScreen);
};

inline BLEditor*& g_pBLEditor = BLEditor::s_pInstance;

// The dialog templates and bitmaps of the editor, registered once.
void BLEditorRegisterResources();
