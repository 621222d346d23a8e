// The game's free functions of the shell: file and path operations (folders
// listed, made, moved and deleted; paths split), the game's logs, the engine
// time and the time-stamped engine log line, a few small utilities, and the
// geometry of picking, projection, ground-plane measures, arcs, the cell walk
// and turning paths (BL_UtilGeometry.cpp).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

class Logger_t;
namespace Zelkor {
class ZKTexture;
}

namespace BL_Util {

// ---- Files and paths ----------------------------------------------------------------
enum ListFlags : unsigned {
    LIST_RECURSIVE = 1,   // also every subfolder that is not hidden, depth first
    LIST_BARE_NAMES = 2,  // the entry's name only, not folder + name
    LIST_FOLDERS = 4,     // folders instead of files
    LIST_DOT_ENTRIES = 8, // with LIST_FOLDERS, also "." and ".."
};
// Appends the entries of folder matching pattern to result.
void ListDirectory(std::vector<std::string>& result, const std::string& folder,
                   const std::string& pattern, unsigned flags);
bool ReadTextFile(const std::string& path, std::string& text);
// Creates the folder (or, with isFile, the folder of the named file) with
// every missing parent; an existing one counts as success.
bool MakeDirectory(const std::string& path, bool isFile);
std::string StripTrailingBackslash(const std::string& path);
bool MovePath(const std::string& source, const std::string& destination);
// Deletes what the folder holds, then the folder; true when the folder went.
// Symbolic links are removed, never followed.
bool DeleteFolderTree(const std::string& folder);
std::string GetFileNamePart(const std::string& path);
std::string RemoveExtension(const std::string& path);
std::string GetExtension(const std::string& path);

// ---- Logs ---------------------------------------------------------------------------------
// The game's logs in the user's log folder, each made (and emptied) on its
// first use and kept until the program ends.
Logger_t& GetMainLog();
Logger_t& GetPathLog();
Logger_t& GetSoundLog();
// Closes the three logs; the next use makes them afresh (shutdown and tests).
void CloseGameLogs();

// ---- Time ---------------------------------------------------------------------------------
// The engine clock's last system tick reading in seconds.
float GetEngineTimeSeconds();
// "%8.4f    " with the game time, then the text, to the engine's log.
void LogMessage(const std::string& text);

// ---- Small utilities ---------------------------------------------------------------------
// A copy lowered character by character as the classic locale does (ASCII
// letters only; Windows-1251 letters are kept).
std::string ToLower(const std::string& text);
// The floating-point remainder of a by b.
float FMod(float a, float b);
// A small array record: its element count, its buffer (malloc'ed) and two sizes.
struct ArrayBuffer {
    int Count = 0;
    void* Buffer = nullptr;
    int Capacity = 0;
    int ElementSize = 0;
};
// Frees the buffer and zeroes the record.
void FreeArrayBuffer(ArrayBuffer& array);

// ---- Geometry (BL_UtilGeometry.cpp) -------------------------------------------------------
// The ground plane is x and z with y up; angles are degrees unless named radians.
float Sign(float value);
float DistanceXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
bool IsWithinRadiusXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float radius);
// Exactly (0, 0, 0): the value a point that was never set keeps ("none").
inline bool IsOrigin(const D3DXVECTOR3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
// From p to the line through a and b; to a itself when a equals b.
float DistancePointToLine2D(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& p);
// The signed turn from a to b, within -180..180.
float AngleDiffDegrees(float a, float b);
D3DXVECTOR3 RotateY(const D3DXVECTOR3& v, float radians);
float GetYawDegrees(const D3DXVECTOR3& v);
D3DXVECTOR3 BallisticPosition(const D3DXVECTOR3& acceleration, const D3DXVECTOR3& velocity,
                              const D3DXVECTOR3& start, float time);
D3DXVECTOR3 RandomPointAround(const D3DXVECTOR3& centre, float minimum, float maximum);
D3DXVECTOR3 RandomPointInHemisphere(const D3DXVECTOR3& centre, float minimum, float maximum);
D3DXVECTOR3 GetRandomOffsetXZ(float radius);
// The least and greatest x and z of the nine points; both take the ninth's y.
void GetNinePointBoundsXZ(const std::array<D3DXVECTOR3, 9>& points, D3DXVECTOR3& minimum,
                          D3DXVECTOR3& maximum);
// (pitch, yaw, 0) in degrees; a zero direction gives zero angles.
D3DXVECTOR3 DirectionToAngles(const D3DXVECTOR3& direction);
// (0, azimuth, elevation) in degrees; a zero direction gives zero angles.
D3DXVECTOR3 DirectionToAngles2(const D3DXVECTOR3& direction);

// The ground point under a screen pixel; false (point untouched) when the ray
// misses the terrain. Without a terrain: the camera position plus the ray's
// direction times farDistance.
bool ScreenToGroundPlane(int x, int y, float farDistance, D3DXVECTOR3& point);
// The screen point of a world point; behind the camera without inFront it is
// (-FLT_MAX, -FLT_MAX); with inFront that tells whether it lies in front.
void WorldToScreen(const D3DXVECTOR3& world, bool* inFront, D3DXVECTOR2& screen);

// Corners in order around the rectangle.
bool IsPointInRectXZ(const D3DXVECTOR3& c1, const D3DXVECTOR3& c2, const D3DXVECTOR3& c3,
                     const D3DXVECTOR3& c4, const D3DXVECTOR3& point);
void DrawGroundCircle(const D3DXVECTOR3& centre, float radius, float lift);
// Copies a size × size render target to system memory and writes it as an
// R5G6B5 DDS file, making its folder; false when any step fails.
bool SaveRenderTargetAsDds(Zelkor::ZKTexture* target, int size, const std::string& path);
// Fills the arc list (kept until the next call) with the ring points from the
// start to the end angle (radians) on n segments and draws it; the same
// nearest step for both angles draws nothing, a whole turn closes the ring.
void BuildArcPoints(const D3DXVECTOR3& centre, float radius, float startAngle, float endAngle,
                    float lift, int followSurface, int segments);
const std::vector<D3DXVECTOR3>& GetArcPoints();
// Unbounded lines p1 + a d1 and p2 + b d2; false when parallel.
bool IntersectSegments2D(const D3DXVECTOR2& p1, const D3DXVECTOR2& d1, const D3DXVECTOR2& p2,
                         const D3DXVECTOR2& d2, D3DXVECTOR2& point, float& a, float& b);
// Where the line through a and b meets the rectangle's sides, as (x, 0, y).
void GetLineRectIntersections(const D3DXVECTOR2& a, const D3DXVECTOR2& b,
                              const D3DXVECTOR2& minimum, const D3DXVECTOR2& maximum,
                              std::vector<D3DXVECTOR3>& result);

struct GridCell {
    int x = 0, y = 0;
    bool operator==(const GridCell&) const = default;
};
// Appends the cells of width x height crossed by the segment, begin cell first.
// Keeps no state (the path worker calls it too); a walk that loses its way
// stops after |dx| + |dy| + 2 steps and logs the failure to the path log.
void GetSegmentIntersectedCellsList(std::vector<GridCell>& cells, const D3DXVECTOR2& begin,
                                    const D3DXVECTOR2& end, const D3DXVECTOR2& origin, float width,
                                    float height);
// Appends to the turning list the path from s around the circle about c to e:
// s, the corners where the tangents of successive steps meet, e. Flag 1 turns
// clockwise.
void BuildTangentArcPath(const D3DXVECTOR2& s, const D3DXVECTOR2& e, const D3DXVECTOR2& c,
                         int clockwise, float step);
std::vector<D3DXVECTOR2>& GetTurningPath();

} // namespace BL_Util
