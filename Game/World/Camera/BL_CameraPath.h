// Stand-in: a camera path; loads nothing yet.
#pragma once

#include <string>

class BLCameraPath {
public:
    virtual ~BLCameraPath() = default;
    // This version ignores the name, reports failure and leaves the fields as they were; a derived
    // path can override it.
    virtual bool Load(const std::string&) { return false; }
    float FirstPointDelay() const { return m_fFirstDelay; }

    float m_fFirstDelay = 0.0f;
    float m_fSegmentT = 0.0f;
    int m_iCurrentPoint = 0;
    float m_fRemainingDelay = 0.0f;
};
