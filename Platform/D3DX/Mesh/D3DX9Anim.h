// D3DX's frame hierarchies and animation: the .x loader that builds frames and
// mesh containers through the caller's ID3DXAllocateHierarchy, keyframed
// animation sets (scale, rotation and translation keys), and the animation
// controller that mixes sets on tracks into registered frame matrices, with
// keyed track events. .x files are read in their text, binary and compressed
// forms (D3DX9XFile.cpp).
#pragma once

#include "D3DX/Mesh/D3DX9Mesh.h"

// Windows names a double this way; nothing in the platform had needed it yet.
using DOUBLE = double;

struct D3DXMESHDATA {
    D3DXMESHTYPE Type;
    union {
        ID3DXMesh* pMesh;
        void* pPMesh;     // progressive meshes are not made by this loader
        void* pPatchMesh; // nor patch meshes
    };
};

struct D3DXMESHCONTAINER {
    LPSTR Name;
    D3DXMESHDATA MeshData;
    D3DXMATERIAL* pMaterials;
    D3DXEFFECTINSTANCE* pEffects;
    DWORD NumMaterials;
    DWORD* pAdjacency;
    ID3DXSkinInfo* pSkinInfo;
    D3DXMESHCONTAINER* pNextMeshContainer;
};
using LPD3DXMESHCONTAINER = D3DXMESHCONTAINER*;

struct D3DXFRAME {
    LPSTR Name;
    D3DXMATRIX TransformationMatrix;
    D3DXMESHCONTAINER* pMeshContainer;
    D3DXFRAME* pFrameSibling;
    D3DXFRAME* pFrameFirstChild;
};
using LPD3DXFRAME = D3DXFRAME*;

// The caller's allocator: the loader asks it for each frame and mesh container
// in file order and hands it the mesh, materials, effect instances, adjacency
// and skin, which stay the loader's (the callback adds references to keep them).
class ID3DXAllocateHierarchy {
public:
    virtual HRESULT CreateFrame(const char* Name, D3DXFRAME** ppNewFrame) = 0;
    virtual HRESULT CreateMeshContainer(const char* Name, const D3DXMESHDATA* pMeshData,
                                        const D3DXMATERIAL* pMaterials,
                                        const D3DXEFFECTINSTANCE* pEffectInstances,
                                        DWORD NumMaterials, const DWORD* pAdjacency,
                                        ID3DXSkinInfo* pSkinInfo,
                                        D3DXMESHCONTAINER** ppNewMeshContainer) = 0;
    virtual HRESULT DestroyFrame(D3DXFRAME* pFrameToFree) = 0;
    virtual HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* pMeshContainerToFree) = 0;

protected:
    ~ID3DXAllocateHierarchy() = default;
};
using LPD3DXALLOCATEHIERARCHY = ID3DXAllocateHierarchy*;

// User data of custom templates: not offered; the loader takes null only.
class ID3DXLoadUserData;
using LPD3DXLOADUSERDATA = ID3DXLoadUserData*;

// ---- Animation sets ----------------------------------------------------------------
enum D3DXPLAYBACK_TYPE { D3DXPLAY_LOOP = 0, D3DXPLAY_ONCE = 1, D3DXPLAY_PINGPONG = 2 };
enum D3DXCALLBACK_SEARCH_FLAGS {
    D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION = 0x01,
    D3DXCALLBACK_SEARCH_BEHIND_INITIAL_POSITION = 0x02
};

struct D3DXKEY_VECTOR3 {
    FLOAT Time; // in the set's source ticks
    D3DXVECTOR3 Value;
};
struct D3DXKEY_QUATERNION {
    FLOAT Time;
    D3DXQUATERNION Value;
};
struct D3DXKEY_CALLBACK {
    FLOAT Time;
    LPVOID pCallbackData;
};

class ID3DXAnimationSet : public IUnknown {
public:
    virtual const char* GetName() = 0;
    virtual DOUBLE GetPeriod() = 0; // seconds
    virtual DOUBLE GetPeriodicPosition(DOUBLE Position) = 0;
    virtual UINT GetNumAnimations() = 0;
    virtual HRESULT GetAnimationNameByIndex(UINT Index, const char** ppName) = 0;
    virtual HRESULT GetAnimationIndexByName(const char* pName, UINT* pIndex) = 0;
    virtual HRESULT GetSRT(DOUBLE PeriodicPosition, UINT Animation, D3DXVECTOR3* pScale,
                           D3DXQUATERNION* pRotation, D3DXVECTOR3* pTranslation) = 0;
    virtual HRESULT GetCallback(DOUBLE Position, DWORD Flags, DOUBLE* pCallbackPosition,
                                LPVOID* ppCallbackData) = 0;
};
using LPD3DXANIMATIONSET = ID3DXAnimationSet*;

class ID3DXKeyframedAnimationSet : public ID3DXAnimationSet {
public:
    virtual D3DXPLAYBACK_TYPE GetPlaybackType() = 0;
    virtual DOUBLE GetSourceTicksPerSecond() = 0;
    virtual UINT GetNumScaleKeys(UINT Animation) = 0;
    virtual HRESULT GetScaleKeys(UINT Animation, D3DXKEY_VECTOR3* pScaleKeys) = 0;
    virtual UINT GetNumRotationKeys(UINT Animation) = 0;
    virtual HRESULT GetRotationKeys(UINT Animation, D3DXKEY_QUATERNION* pRotationKeys) = 0;
    virtual UINT GetNumTranslationKeys(UINT Animation) = 0;
    virtual HRESULT GetTranslationKeys(UINT Animation, D3DXKEY_VECTOR3* pTranslationKeys) = 0;
    virtual UINT GetNumCallbackKeys() = 0;
    virtual HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* pCallbackKeys) = 0;
    // Keys must be in ascending time; pAnimationIndex receives the new index.
    virtual HRESULT RegisterAnimationSRTKeys(const char* pName, UINT NumScaleKeys,
                                             UINT NumRotationKeys, UINT NumTranslationKeys,
                                             const D3DXKEY_VECTOR3* pScaleKeys,
                                             const D3DXKEY_QUATERNION* pRotationKeys,
                                             const D3DXKEY_VECTOR3* pTranslationKeys,
                                             DWORD* pAnimationIndex) = 0;
};
using LPD3DXKEYFRAMEDANIMATIONSET = ID3DXKeyframedAnimationSet*;

HRESULT D3DXCreateKeyframedAnimationSet(const char* pName, DOUBLE TicksPerSecond,
                                        D3DXPLAYBACK_TYPE Playback, UINT NumAnimations,
                                        UINT NumCallbackKeys, const D3DXKEY_CALLBACK* pCallbackKeys,
                                        ID3DXKeyframedAnimationSet** ppAnimationSet);

// ---- The animation controller -----------------------------------------------------
enum D3DXPRIORITY_TYPE { D3DXPRIORITY_LOW = 0, D3DXPRIORITY_HIGH = 1 };
enum D3DXTRANSITION_TYPE { D3DXTRANSITION_LINEAR = 0, D3DXTRANSITION_EASEINEASEOUT = 1 };
enum D3DXEVENT_TYPE {
    D3DXEVENT_TRACKSPEED = 0,
    D3DXEVENT_TRACKWEIGHT = 1,
    D3DXEVENT_TRACKPOSITION = 2,
    D3DXEVENT_TRACKENABLE = 3,
    D3DXEVENT_PRIORITYBLEND = 4
};
using D3DXEVENTHANDLE = DWORD;
constexpr D3DXEVENTHANDLE D3DX_NO_EVENT = 0xffffffff; // what a refused Key... call returns

struct D3DXTRACK_DESC {
    D3DXPRIORITY_TYPE Priority;
    FLOAT Weight;
    FLOAT Speed;
    DOUBLE Position; // seconds into the track's set
    BOOL Enable;
};

struct D3DXEVENT_DESC {
    D3DXEVENT_TYPE Type;
    UINT Track;
    DOUBLE StartTime; // global time
    DOUBLE Duration;
    D3DXTRANSITION_TYPE Transition;
    union {
        FLOAT Weight;
        FLOAT Speed;
        DOUBLE Position;
        BOOL Enable;
    };
};

class ID3DXAnimationCallbackHandler {
public:
    virtual HRESULT HandleCallback(UINT Track, LPVOID pCallbackData) = 0;

protected:
    ~ID3DXAnimationCallbackHandler() = default;
};

class ID3DXAnimationController : public IUnknown {
public:
    virtual UINT GetMaxNumAnimationOutputs() = 0;
    virtual UINT GetMaxNumAnimationSets() = 0;
    virtual UINT GetMaxNumTracks() = 0;
    virtual UINT GetMaxNumEvents() = 0;
    // The output named pName receives the mixed transform as a matrix (S x R x
    // T), and/or its parts; outputs no enabled track animates are left alone.
    virtual HRESULT RegisterAnimationOutput(const char* pName, D3DXMATRIX* pMatrix,
                                            D3DXVECTOR3* pScale, D3DXQUATERNION* pRotation,
                                            D3DXVECTOR3* pTranslation) = 0;
    virtual HRESULT RegisterAnimationSet(ID3DXAnimationSet* pAnimSet) = 0;
    virtual HRESULT UnregisterAnimationSet(ID3DXAnimationSet* pAnimSet) = 0;
    virtual UINT GetNumAnimationSets() = 0;
    virtual HRESULT GetAnimationSet(UINT Index, ID3DXAnimationSet** ppAnimationSet) = 0;
    virtual HRESULT GetAnimationSetByName(const char* szName,
                                          ID3DXAnimationSet** ppAnimationSet) = 0;
    // Moves global time, applies due events, advances enabled tracks by
    // TimeDelta x speed and writes the outputs.
    virtual HRESULT AdvanceTime(DOUBLE TimeDelta,
                                ID3DXAnimationCallbackHandler* pCallbackHandler) = 0;
    virtual HRESULT ResetTime() = 0;
    virtual DOUBLE GetTime() = 0;
    virtual HRESULT SetTrackAnimationSet(UINT Track, ID3DXAnimationSet* pAnimSet) = 0;
    virtual HRESULT GetTrackAnimationSet(UINT Track, ID3DXAnimationSet** ppAnimSet) = 0;
    virtual HRESULT SetTrackPriority(UINT Track, D3DXPRIORITY_TYPE Priority) = 0;
    virtual HRESULT SetTrackSpeed(UINT Track, FLOAT Speed) = 0;
    virtual HRESULT SetTrackWeight(UINT Track, FLOAT Weight) = 0;
    virtual HRESULT SetTrackPosition(UINT Track, DOUBLE Position) = 0;
    virtual HRESULT SetTrackEnable(UINT Track, BOOL Enable) = 0;
    virtual HRESULT SetTrackDesc(UINT Track, D3DXTRACK_DESC* pDesc) = 0;
    virtual HRESULT GetTrackDesc(UINT Track, D3DXTRACK_DESC* pDesc) = 0;
    virtual HRESULT SetPriorityBlend(FLOAT BlendWeight) = 0;
    virtual FLOAT GetPriorityBlend() = 0;
    virtual D3DXEVENTHANDLE KeyTrackSpeed(UINT Track, FLOAT NewSpeed, DOUBLE StartTime,
                                          DOUBLE Duration, D3DXTRANSITION_TYPE Transition) = 0;
    virtual D3DXEVENTHANDLE KeyTrackWeight(UINT Track, FLOAT NewWeight, DOUBLE StartTime,
                                           DOUBLE Duration, D3DXTRANSITION_TYPE Transition) = 0;
    virtual D3DXEVENTHANDLE KeyTrackPosition(UINT Track, DOUBLE NewPosition, DOUBLE StartTime) = 0;
    virtual D3DXEVENTHANDLE KeyTrackEnable(UINT Track, BOOL NewEnable, DOUBLE StartTime) = 0;
    virtual D3DXEVENTHANDLE KeyPriorityBlend(FLOAT NewBlendWeight, DOUBLE StartTime,
                                             DOUBLE Duration, D3DXTRANSITION_TYPE Transition) = 0;
    virtual HRESULT UnkeyEvent(D3DXEVENTHANDLE hEvent) = 0;
    virtual HRESULT UnkeyAllTrackEvents(UINT Track) = 0;
    virtual HRESULT UnkeyAllPriorityBlends() = 0;
    // The event of that type running on the track now, or D3DX_NO_EVENT.
    virtual D3DXEVENTHANDLE GetCurrentTrackEvent(UINT Track, D3DXEVENT_TYPE EventType) = 0;
    // The next event of the track still to start, or D3DX_NO_EVENT.
    virtual D3DXEVENTHANDLE GetUpcomingTrackEvent(UINT Track, D3DXEVENTHANDLE hEvent) = 0;
    virtual HRESULT ValidateEvent(D3DXEVENTHANDLE hEvent) = 0;
    virtual HRESULT GetEventDesc(D3DXEVENTHANDLE hEvent, D3DXEVENT_DESC* pDesc) = 0;
    // A copy with these limits (each at least what is in use): the same outputs
    // and sets, the tracks' sets and descriptions, time 0 and no events.
    virtual HRESULT CloneAnimationController(UINT MaxNumAnimationOutputs, UINT MaxNumAnimationSets,
                                             UINT MaxNumTracks, UINT MaxNumEvents,
                                             ID3DXAnimationController** ppAnimController) = 0;
};
using LPD3DXANIMATIONCONTROLLER = ID3DXAnimationController*;

HRESULT D3DXCreateAnimationController(UINT MaxNumAnimationOutputs, UINT MaxNumAnimationSets,
                                      UINT MaxNumTracks, UINT MaxNumEvents,
                                      ID3DXAnimationController** ppAnimController);

// ---- Loading and frames --------------------------------------------------------------
// Reads the .x file at the path (text, binary or compressed). Meshes are made
// with MeshOptions on the device; frames with animation keys become outputs of
// the controller (null when the file has no animation set), set 0 on track 0.
// On failure every frame and container made so far is destroyed through the
// allocator and both outputs are null.
HRESULT D3DXLoadMeshHierarchyFromXA(const char* Filename, DWORD MeshOptions,
                                    IDirect3DDevice9* pDevice, ID3DXAllocateHierarchy* pAlloc,
                                    ID3DXLoadUserData* pUserDataLoader,
                                    D3DXFRAME** ppFrameHierarchy,
                                    ID3DXAnimationController** ppAnimController);
HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* Memory, DWORD SizeOfMemory,
                                           DWORD MeshOptions, IDirect3DDevice9* pDevice,
                                           ID3DXAllocateHierarchy* pAlloc,
                                           ID3DXLoadUserData* pUserDataLoader,
                                           D3DXFRAME** ppFrameHierarchy,
                                           ID3DXAnimationController** ppAnimController);

// ---- Saving (D3DX9XFileSave.cpp) ----------------------------------------------------
constexpr DWORD D3DXF_FILEFORMAT_BINARY = 0;
constexpr DWORD D3DXF_FILEFORMAT_TEXT = 1;
constexpr DWORD D3DXF_FILEFORMAT_COMPRESSED = 2;
class ID3DXSaveUserData;
// Writes the frames and their meshes (positions, triangles, normals, the first
// 2D texture coordinates, materials with texture names and effect instances)
// in the binary form; other forms answer E_NOTIMPL. No animation or user data.
HRESULT D3DXSaveMeshHierarchyToFileA(const char* Filename, DWORD XFormat,
                                     const D3DXFRAME* pFrameRoot,
                                     ID3DXAnimationController* pAnimController,
                                     ID3DXSaveUserData* pUserDataSaver);

// Depth first from the root (the frame, its children, then its siblings).
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* pFrameRoot, const char* Name);
// Every mesh container and frame of the tree, through the allocator.
HRESULT D3DXFrameDestroy(D3DXFRAME* pFrameRoot, ID3DXAllocateHierarchy* pAlloc);
UINT D3DXFrameNumNamedMatrices(const D3DXFRAME* pFrameRoot);
