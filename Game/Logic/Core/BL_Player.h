// Stand-in: a player of the match.
#pragma once

class BLUnit;

class BLPlayer {
public:
    virtual ~BLPlayer() = default;
    virtual void TakeSelection() {}
    virtual bool HasSelectedUnits() const { return false; }
    virtual void RemoveFromSelection(BLUnit*) {}
};
