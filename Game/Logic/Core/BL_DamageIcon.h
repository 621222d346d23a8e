// Stand-in: a floating damage number; the logic tick updates it and deletes it
// once its update has set Finished; the frame draws it.
#pragma once

class BLDamageIcon {
public:
    virtual ~BLDamageIcon() = default;
    virtual void Update() {}
    virtual void Draw() {}

    bool m_bFinished = false;
};
