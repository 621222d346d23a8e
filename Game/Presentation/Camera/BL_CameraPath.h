// A camera path: recorded camera matrices with a field of view, a speed and a
// delay each, which a camera flies along, linearly or on Catmull-Rom splines,
// for cut scenes and the editor's path mode. Read from and written to a
// "CameraPath" XML file; the path owns its points.
#pragma once

#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

struct BLCameraPathPoint {
    D3DXMATRIX m_Matrix; // rows: right, up, forward, position
    float m_fFOV = 0.0f; // radians
    float m_fSpeed = 1.0f;
    float m_fDelayTime = 0.0f; // seconds; negative: playback skips the point
};

class BLCameraPath {
public:
    BLCameraPath();
    ~BLCameraPath();
    BLCameraPath(const BLCameraPath&) = delete;
    BLCameraPath& operator=(const BLCameraPath&) = delete;

    // Deletes every point and forgets the file name.
    void Clear();
    // False when the file is missing (silently), unreadable (reported
    // fatally) or has no "CameraPath" root.
    bool Load(const std::string& fileName);
    bool Save(const std::string& fileName);
    // One step of playback by dt seconds; false once the path has ended.
    bool Advance(float dt);
    BLCameraPathPoint* GetNextPoint(const BLCameraPathPoint* point) const;
    BLCameraPathPoint* GetPrevPoint(const BLCameraPathPoint* point) const;
    void InsertCopyBefore(const BLCameraPathPoint* point);
    void RemovePoint(BLCameraPathPoint* point);
    // Takes the point.
    void AddPoint(BLCameraPathPoint* point) { m_Points.push_back(point); }
    // The delay of the first point, with which playback starts.
    float FirstPointDelay() const { return m_Points.empty() ? 0.0f : m_Points[0]->m_fDelayTime; }

    bool m_bUseSplines = false;
    float m_fSegmentT = 0.0f;
    std::vector<BLCameraPathPoint*> m_Points;
    D3DXMATRIX m_CurrentMatrix;
    float m_fCurrentFOV = 0.0f;
    float m_fCurrentSpeed = 0.0f;
    float m_fRemainingDelay = 0.0f;
    int m_iCurrentPoint = 0;
    std::string m_strFileName;

private:
    int IndexOf(const BLCameraPathPoint* point) const;
    // Steps to the next point, keeping the fractional part of t.
    void NextPoint();
};
