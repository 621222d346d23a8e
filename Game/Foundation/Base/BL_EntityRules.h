// What a scene entity asks of the simulation: the path grid's cells under it
// (their size, whether one can be walked, freeing them when it breaks) and the
// cover unit that takes its model over. The application object implements it.
#pragma once

class BLEntity;

class BLEntityRules {
public:
    // False without a path finder.
    virtual bool PathCellSize(float* x, float* z) const = 0;
    // Whether a cell of the rectangle (first x, first z, last x, last z),
    // clipped to the path grid, is passable on either layer.
    virtual bool AnyCellPassable(const int rect[4]) const = 0;
    // Opens the rectangle's cells in the entities layer and, where there is
    // ground, in the path grid.
    virtual void FreeEntityCells(const int rect[4]) = 0;
    // A cover unit made and listed where the entity stands, taking over its
    // engine entity.
    virtual void CreateCoverUnit(BLEntity& entity) = 0;

protected:
    BLEntityRules() = default;
    ~BLEntityRules() = default;
};

// Set while the application object lives.
extern BLEntityRules* g_pEntityRules;
