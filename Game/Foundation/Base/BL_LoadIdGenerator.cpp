// The load-id table and the id attribute of saved objects.
#include "Foundation/Base/BL_LoadIdGenerator.h"

#include <algorithm>
#include <charconv>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"

// Keeps the global table of live loadable objects and turns their slot indices into id text and
// back. Construction takes a free slot, and loading moves the object to the slot its file names,
// so Find can then resolve saved references. The table does not own the objects; each one empties
// its slot when destroyed.
std::vector<BLLoadIdGenerator*>& BLLoadIdGenerator::Table() {
    // Never destroyed: objects that live in other statics unregister at the
    // program's exit, possibly after this table's own destructor would run.
    static auto* table = new std::vector<BLLoadIdGenerator*>;
    return *table;
}

BLLoadIdGenerator::BLLoadIdGenerator() {
    auto& table = Table();
    // The lowest free slot is reused before the table grows: with slots A, null, B the new object
    // gets id 1.
    const auto free = std::find(table.begin(), table.end(), nullptr);
    if (free != table.end()) {
        *free = this;
        m_nLoadId = static_cast<std::int32_t>(free - table.begin());
    } else {
        m_nLoadId = static_cast<std::int32_t>(table.size());
        table.push_back(this);
    }
}

BLLoadIdGenerator::~BLLoadIdGenerator() {
    Unregister();
}

void BLLoadIdGenerator::Unregister() {
    auto& table = Table();
    // Only its own slot: another object may have been loaded into it since.
    if (m_nLoadId >= 0 && static_cast<std::size_t>(m_nLoadId) < table.size() &&
        table[m_nLoadId] == this)
        table[m_nLoadId] = nullptr;
}

std::string BLLoadIdGenerator::IdToString(std::int32_t id) {
    return std::to_string(id);
}

std::string BLLoadIdGenerator::GetIdString() const {
    return IdToString(m_nLoadId);
}

// Lenient, unlike SetIdFromString: leading spaces are skipped and text after the digits is
// ignored, so " 12abc" gives 12. "-1" converts to 0xFFFFFFFF, which equals NoObject.
std::uint32_t BLLoadIdGenerator::ParseId(const std::string& text) {
    if (text == NullObjectText)
        return NoObject;
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && *first == ' ')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first)
        return NoObject;
    return static_cast<std::uint32_t>(value);
}

void BLLoadIdGenerator::SaveId(TXMLNode* element) const {
    if (element)
        element->SetAttribute("Id", GetIdString());
}

void BLLoadIdGenerator::LoadId(TXMLNode* element) {
    if (!element)
        return;
    // The marker stands for a missing attribute, so such an element keeps the constructor's id and
    // logs no error.
    const std::string text = element->GetAttribute("Id", "!unspecified!");
    if (text != "!unspecified!")
        SetIdFromString(text);
}

bool BLLoadIdGenerator::SetIdFromString(const std::string& text) {
    std::int64_t value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number in range: "", "12abc", "-1" and "1000001" are refused.
    if (error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > static_cast<std::int64_t>(MaxLoadId)) {
        BL_Util::GetMainLog().Error("BLLoadIdGenerator::SetIdFromString refused the id \"%s\"",
                                    text.c_str());
        return false;
    }
    if (value != m_nLoadId) {
        // Must run before the id changes, because Unregister finds the old slot through m_nLoadId.
        Unregister();
        m_nLoadId = static_cast<std::int32_t>(value);
        RegisterAtId();
    }
    return true;
}

void BLLoadIdGenerator::RegisterAtId() {
    if (m_nLoadId < 0 || static_cast<std::uint32_t>(m_nLoadId) > MaxLoadId)
        return;
    auto& table = Table();
    // Id 7 in a table of 3 grows it to 8; slots 3 to 6 stay free for later objects.
    if (static_cast<std::size_t>(m_nLoadId) >= table.size())
        table.resize(static_cast<std::size_t>(m_nLoadId) + 1, nullptr);
    table[m_nLoadId] = this;
}

BLLoadIdGenerator* BLLoadIdGenerator::Find(std::uint32_t id) {
    const auto& table = Table();
    return id < table.size() ? table[id] : nullptr;
}

std::size_t BLLoadIdGenerator::TableSize() {
    return Table().size();
}

void BLLoadIdGenerator::TrimTable() {
    auto& table = Table();
    // Free slots between live objects stay, since removing them would shift the ids behind them.
    while (!table.empty() && !table.back())
        table.pop_back();
}
