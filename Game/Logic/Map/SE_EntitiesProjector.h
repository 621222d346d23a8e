// Stand-in: the entities projector; only its clock, which tests may set.
#pragma once

class SEEntitiesProjector {
public:
    static double GetTimeSeconds() { return s_fNow; }
    static inline double s_fNow = 0.0;
};
