// Camera path playback and its XML file.
#include "Presentation/Camera/BL_CameraPath.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "System/Win32.h"

using Zelkor::ZK;

namespace {

constexpr float DefaultFOV = 60.0f * 3.14159265358979f / 180.0f;

} // namespace

BLCameraPath::BLCameraPath() {
    // Advance writes only the first three columns of each row, so the fourth keeps the 0, 0, 0, 1
    // set here.
    D3DXMatrixIdentity(&m_CurrentMatrix);
}

BLCameraPath::~BLCameraPath() {
    Clear();
}

// The path owns its points, so pointers handed out earlier are dead after this.
void BLCameraPath::Clear() {
    for (BLCameraPathPoint* point : m_Points)
        delete point;
    m_Points.clear();
    m_strFileName.clear();
}

// Gives -1 for null and for a point that is not in this path, which the methods below use to
// refuse both.
int BLCameraPath::IndexOf(const BLCameraPathPoint* point) const {
    const auto it = std::find(m_Points.begin(), m_Points.end(), point);
    return point && it != m_Points.end() ? int(it - m_Points.begin()) : -1;
}

BLCameraPathPoint* BLCameraPath::GetNextPoint(const BLCameraPathPoint* point) const {
    const int i = IndexOf(point);
    return i >= 0 && i + 1 < int(m_Points.size()) ? m_Points[std::size_t(i) + 1] : nullptr;
}

BLCameraPathPoint* BLCameraPath::GetPrevPoint(const BLCameraPathPoint* point) const {
    const int i = IndexOf(point);
    return i > 0 ? m_Points[std::size_t(i) - 1] : nullptr;
}

// The copy takes the point's index and the original moves up by one; the path owns the copy.
void BLCameraPath::InsertCopyBefore(const BLCameraPathPoint* point) {
    const int i = IndexOf(point);
    if (i < 0)
        return;
    m_Points.insert(m_Points.begin() + i, new BLCameraPathPoint(*point));
}

// A point that is not in this path is left alone; one that is gets deleted, so the caller's
// pointer is dead afterwards.
void BLCameraPath::RemovePoint(BLCameraPathPoint* point) {
    const int i = IndexOf(point);
    if (i < 0)
        return;
    m_Points.erase(m_Points.begin() + i);
    delete point;
}

void BLCameraPath::NextPoint() {
    ++m_iCurrentPoint;
    // Only the whole part is dropped, so an overshoot carries into the next segment: 1.1 becomes
    // 0.1.
    m_fSegmentT -= std::floor(m_fSegmentT);
    m_fRemainingDelay = m_iCurrentPoint < int(m_Points.size())
                            ? m_Points[std::size_t(m_iCurrentPoint)]->m_fDelayTime
                            : 0.0f;
}

// Computes the pose at the current t and only then moves t on by dt, so a step shows in the next
// call. False means the path has ended.
bool BLCameraPath::Advance(float dt) {
    const int count = int(m_Points.size());
    if (count == 0 || m_iCurrentPoint < 0 || m_iCurrentPoint >= count)
        return false;
    // The last point has no segment of its own: the pose stays as it was and only the delay runs
    // out.
    if (m_iCurrentPoint == count - 1) {
        m_fRemainingDelay -= dt;
        return m_fRemainingDelay > 0.0f;
    }
    // A negative delay skips the point's own segment: playback cuts to the next point, and the
    // path ends here if that is the last one.
    if (m_Points[std::size_t(m_iCurrentPoint)]->m_fDelayTime < 0.0f) {
        ++m_iCurrentPoint;
        if (m_iCurrentPoint >= count - 1)
            return false;
    }
    const std::size_t i = std::size_t(m_iCurrentPoint);
    const BLCameraPathPoint& p1 = *m_Points[i];
    const BLCameraPathPoint& p2 = *m_Points[i + 1];
    // At the ends a missing neighbour is replaced by the end point itself, which gives the spline
    // its four points.
    const BLCameraPathPoint& p0 = i > 0 ? *m_Points[i - 1] : p1;
    const BLCameraPathPoint& p3 = i + 2 < std::size_t(count) ? *m_Points[i + 2] : p2;
    const float t = m_fSegmentT;
    for (int row = 0; row < 4; ++row) {
        auto rowOf = [row](const BLCameraPathPoint& p) {
            return D3DXVECTOR3(p.m_Matrix.m[row][0], p.m_Matrix.m[row][1], p.m_Matrix.m[row][2]);
        };
        const D3DXVECTOR3 r0 = rowOf(p0), r1 = rowOf(p1), r2 = rowOf(p2), r3 = rowOf(p3);
        D3DXVECTOR3 r;
        if (m_bUseSplines)
            D3DXVec3CatmullRom(&r, &r0, &r1, &r2, &r3, t);
        else
            r = r1 + (r2 - r1) * t;
        m_CurrentMatrix.m[row][0] = r.x;
        m_CurrentMatrix.m[row][1] = r.y;
        m_CurrentMatrix.m[row][2] = r.z;
    }
    // Both are blended linearly even when the matrix follows the spline: speeds 1 and 3 give 2 at
    // t 0.5.
    m_fCurrentFOV = p1.m_fFOV + (p2.m_fFOV - p1.m_fFOV) * t;
    m_fCurrentSpeed = p1.m_fSpeed + (p2.m_fSpeed - p1.m_fSpeed) * t;

    // While a delay runs t stands still, so each call computes the same pose.
    m_fRemainingDelay -= dt;
    if (m_fRemainingDelay > 0.0f)
        return true;
    // Written as a negation so that NaN is caught too.
    if (!(m_fCurrentSpeed > 0.0f)) {
        // A point without a positive speed would hold the camera forever (and
        // the cut-scene skip with it): move on to the next point instead.
        m_fSegmentT = 0.0f;
        NextPoint();
        return true;
    }
    // Speed counts segments per second, whatever their length: at 0.5 a segment takes two seconds.
    m_fSegmentT += dt * m_fCurrentSpeed;
    if (m_fSegmentT > 1.0f)
        NextPoint();
    return true;
}

bool BLCameraPath::Load(const std::string& fileName) {
    if (!ZK.FileSystem.FileExists(fileName))
        return false;
    // A missing file leaves the loaded path as it is; past this point the old points are gone even
    // if reading fails.
    Clear();
    m_strFileName = fileName;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(fileName));
    if (!doc) {
        const std::string text = "Error reading file \"" + fileName +
                                 "\" (possibly there is unclosed tag in file or MS XML Parser 4 is "
                                 "not installed)";
        BL_Util::LogMessage(text);
        ZK.FatalError(text.c_str(), "Error");
        return false;
    }
    TXMLNode* root = doc->GetRoot("CameraPath");
    if (!root)
        return false;
    m_bUseSplines = root->GetChildBool("UseSplines", false);
    for (TXMLNode* node = root->FindChild("PathPoint"); node;
         node = root->FindNextChild(node, "PathPoint")) {
        auto* point = new BLCameraPathPoint;
        point->m_Matrix = node->GetMatrix();
        point->m_fSpeed = node->GetChildFloat("Speed", 1.0f);
        point->m_fFOV = node->GetChildFloat("FOV", DefaultFOV);
        point->m_fDelayTime = node->GetChildFloat("DelayTime", 0.0f);
        m_Points.push_back(point);
    }
    return true;
}

// The path's own m_strFileName stays as it is, whatever name is saved to.
bool BLCameraPath::Save(const std::string& fileName) {
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    if (!doc) {
        const std::string text = Platform::Utf8ToCp1251(
            "Ошибка создания scene.xml. Возможно, не установлен MSXML parser");
        BL_Util::LogMessage(text);
        ZK.FatalError(text.c_str(), "Error");
        return false;
    }
    TXMLNode* root = doc->CreateNode("CameraPath");
    doc->SetRoot(root);
    root->AddChildBool("UseSplines", m_bUseSplines);
    for (const BLCameraPathPoint* point : m_Points) {
        TXMLNode* node = root->AddChild("PathPoint");
        node->SetMatrix(point->m_Matrix);
        node->AddChildFloat("Speed", point->m_fSpeed);
        node->AddChildFloat("FOV", point->m_fFOV);
        node->AddChildFloat("DelayTime", point->m_fDelayTime);
    }
    return doc->Save(fileName);
}
