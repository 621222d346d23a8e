// The LightWave scene importer (ZKEngine::LoadLWS): one combined object with a
// segment per scene object (names, keys, pivots, end behaviour, parent links,
// no geometry: each object file stays its own object, loaded by LoadLWO) and
// a camera resource for the scene camera. A scene that names a missing object
// or holds bad numbers is refused: null, one log line, nothing left behind.
#pragma once

#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

class ZKCamera;
class ZKEngineResource;
class ZKObject;
class ZKSegment;

class ZKLWSFileReader {
public:
    ZKLWSFileReader() = default;

    ZKObject* Load(const char* name, float scale, int flags);

    // Counts the objects and reads the frame range.
    void PreprocessLWS();
    // Builds the objects, their motion and the camera; false when refused.
    bool ProcessLWS();

    // Leading blanks and quotes and trailing blanks, quotes and unprintables dropped.
    static std::string CleanupName(const char* name);
    // The first segment whose parent number is `level`, else 0.
    int FindLevel(int level) const;
    static void RotateAxis(D3DXVECTOR3& vector, const D3DXMATRIX& matrix);

    int NumObjects = 0;
    int FirstFrame = 0;
    int LastFrame = 0;
    float Scale = 1.0f;
    int Flags = 0;
    ZKObject* Object = nullptr;
    std::string FileName;

private:
    bool StartsWith(std::size_t line, const char* keyword) const;
    // The first line from `line` on that starts with keyword, or Lines.size().
    std::size_t FindLine(std::size_t line, const char* keyword) const;
    bool ReadObjectBlock(std::size_t& line, int number);
    bool ReadCamera(std::size_t& line);
    bool Refuse(const std::string& reason);
    void Discard();

    std::vector<std::string> Lines;
    std::vector<int> ParentNumbers;
    std::vector<ZKEngineResource*> Created;
    ZKCamera* Camera = nullptr;
};

} // namespace Zelkor
