// Stand-in: the look of a unit type, a character descriptor: its name, the
// model file it names, and whether that model loaded from "Media/CHR".
#pragma once

#include <string>

class TXMLNode;

class BLCharacter {
public:
    virtual ~BLCharacter() = default;
    // Reads the descriptor's attributes (Name, file).
    virtual void Load(TXMLNode* element);
    // Loads "Media/CHR/<file>" below the game root through the .x reader;
    // true when the model loaded.
    virtual bool LoadFromFile(const std::string& file);

    std::string m_Name;
    std::string m_File;
    bool m_bLoaded = false;
};
