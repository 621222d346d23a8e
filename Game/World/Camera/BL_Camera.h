// Stand-in: the game camera; moves nothing yet.
#pragma once

class BLCameraPath;

class BLCamera {
public:
    virtual ~BLCamera() = default;
    virtual void UpdateCamera(float) {}
    virtual void Activate() {}
    virtual void StartCameraPath(BLCameraPath*) {}
    virtual bool IsPathRunning() const { return false; }
};
