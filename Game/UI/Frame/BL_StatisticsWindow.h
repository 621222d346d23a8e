// Stand-in: the end-of-match statistics window; the game interface owns it,
// lets it paint every frame and deletes it on request. It paints nothing yet.
#pragma once

class BLStatisticsWindow {
public:
    virtual ~BLStatisticsWindow() = default;
    virtual void Paint() {}
};
