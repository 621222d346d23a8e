// Load ids: every loadable object holds a slot of one global table of live
// objects, and the slot's index is the id it writes as the attribute "Id".
// Loading takes the old id back, so that references saved as ids turn back
// into pointers once every object of a file is loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TXMLNode;

class BLLoadIdGenerator {
public:
    // Ids read from files above this are refused: the table grows to hold an
    // id, and no game file holds a million objects.
    static constexpr std::uint32_t MaxLoadId = 1000000;
    // ParseId's answer for "no object".
    static constexpr std::uint32_t NoObject = 0xFFFFFFFFu;
    static constexpr const char* NullObjectText = "NULL_BLLoadIdGenerator_Object";

    BLLoadIdGenerator();
    virtual ~BLLoadIdGenerator();
    BLLoadIdGenerator(const BLLoadIdGenerator&) = delete;
    BLLoadIdGenerator& operator=(const BLLoadIdGenerator&) = delete;

    // Frees the object's slot when the slot still holds this object.
    void Unregister();
    static std::string IdToString(std::int32_t id);
    std::string GetIdString() const;
    static std::uint32_t ParseId(const std::string& text);
    void SaveId(TXMLNode* element) const;
    void LoadId(TXMLNode* element);
    // Takes the id of the text (decimal, 0 to MaxLoadId); other texts are
    // logged and the current id is kept. False when refused.
    bool SetIdFromString(const std::string& text);
    void RegisterAtId();

    // The object in a slot, or null for a free slot or an id outside the table.
    static BLLoadIdGenerator* Find(std::uint32_t id);
    static std::size_t TableSize();
    // Drops the free slots at the end of the table (tests start from a
    // table that holds only live objects).
    static void TrimTable();

    std::int32_t m_nLoadId = 0;

private:
    static std::vector<BLLoadIdGenerator*>& Table();
};
