// A player's tech tree: which building types the player may build. A type
// becomes accessible while the player owns a building whose template grants
// it (`BuildingAccesses`); "RussianCC" is accessible from the start. The tree
// also names the building that grants each type and, per unit type, the
// building type that trains it (read by the computer player's brain).
#pragma once

#include <string>
#include <utility>
#include <vector>

class BLHierarchy {
public:
    static constexpr int NumTypes = 54;  // unit type ids; 54 also names no type
    static constexpr int StartType = 18; // "RussianCC"

    struct Entry {
        int Type = NumTypes;
        std::string Name; // display name of the building type that grants this one
        int Count = 0;    // the player's counted buildings of the type
        bool Accessible = false;
    };

    BLHierarchy();
    virtual ~BLHierarchy() = default;

    void NewBuiding(int type);
    void AddBuilding(int type);
    void RemoveBuilding(int type);
    void MakeBuildingAccessible(bool flag, int type);
    bool IsBuildingAccessible(int type) const;
    std::string GetBuildingEntryName(int type) const;
    void SetEntryNames();
    void BuildTrainerTable();

    // The entry of the type, or null.
    Entry* FindEntry(int type);
    const Entry* FindEntry(int type) const;

    std::vector<Entry> m_Entries; // in creation order
    // Per unit type: (unit type, building type that trains it, or 54).
    std::pair<int, int> m_Trainers[NumTypes];

private:
    // Grants (true) or withdraws (false) the accesses of the type's prototype.
    void SetAccesses(int type, bool flag);
};
