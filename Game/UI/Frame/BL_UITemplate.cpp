// The templates file reader and the key hash.
#include "UI/Frame/BL_UITemplate.h"

#include <algorithm>
#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"

// Loads UI records from an XML file into a flat table and gives each one the CRC-32 of its name as
// its search key. The reader empties the table, makes one record per child of the root in file
// order, and turns positions measured from the right or bottom edge into absolute ones. The hash
// works on the raw bytes without folding case, so a lookup must spell the key exactly as the file
// does.
std::uint32_t BLUITemplateHash(const char* bytes, std::size_t size) {
    // The loop would also give 0 here, since inverting the untouched start value 0xFFFFFFFF yields
    // 0.
    if (size == 0)
        return 0;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        crc = g_Crc32Table[(crc ^ static_cast<std::uint8_t>(bytes[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

namespace {

// edge - position in floating point, truncated toward zero; a position far
// outside the screen saturates instead of overflowing the conversion.
std::int32_t FromEdge(float edge, std::int32_t position) {
    const float value = edge - static_cast<float>(position);
    // The clamp is done in double because float cannot hold 2147483647; it would round up to
    // 2147483648, which no longer fits the result.
    return static_cast<std::int32_t>(
        std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0));
}

} // namespace

bool BLReadUITemplates(const std::string& path, float screenWidth, float screenHeight,
                       std::vector<BLUITemplate>& table) {
    // Cleared before anything can fail, so a false return does not leave records of an earlier
    // read.
    table.clear();
    std::unique_ptr<TXMLDoc> document(TXMLDoc::CreateFromFile(path));
    TXMLNode* root = document ? document->GetRoot("UI") : nullptr;
    if (!root)
        return false;
    const std::vector<TXMLNode*> children = TXMLGetChildren(root);
    if (children.empty())
        return false;
    table.resize(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        TXMLNode* node = children[i];
        BLUITemplate& record = table[i];
        record.Name = node->GetAttribute("Name", "");
        record.NameHash = BLUITemplateHash(record.Name);
        record.Text = node->GetAttribute("Text", "");
        // A caret in the file stands for a line break: "One^Two" becomes two lines.
        std::replace(record.Text.begin(), record.Text.end(), '^', '\n');
        record.UncheckTexture = node->GetAttribute("UncheckTexture", "");
        record.CheckTexture = node->GetAttribute("CheckTexture", "");
        record.MouseOverTexture = node->GetAttribute("MouseOverTexture", "");
        record.UserString = node->GetAttribute("UserString", "");
        record.PosX = node->GetAttributeInt("PosX", 0);
        record.PosY = node->GetAttributeInt("PosY", 0);
        record.Width = node->GetAttributeInt("Width", 0);
        record.Height = node->GetAttributeInt("Height", 0);
        record.RightAlign = node->GetAttributeInt("RightAlign", 0);
        record.BottomAlign = node->GetAttributeInt("BottomAlign", 0);
        // With a screen width of 1024, a PosX of 200 becomes 824. Width plays no part in this.
        if (record.RightAlign)
            record.PosX = FromEdge(screenWidth, record.PosX);
        if (record.BottomAlign)
            record.PosY = FromEdge(screenHeight, record.PosY);
    }
    return true;
}
