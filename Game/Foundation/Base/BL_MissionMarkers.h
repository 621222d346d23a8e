// The scene objects that stand for the mission's trigger and spawn point
// markers, as the world's drawings ask to leave them out. The application
// object implements it.
#pragma once

class BLObject;

class BLMissionMarkers {
public:
    virtual bool IsMissionMarker(const BLObject* object) const = 0;

protected:
    BLMissionMarkers() = default;
    ~BLMissionMarkers() = default;
};

// Set while the application object lives.
extern BLMissionMarkers* g_pMissionMarkers;
