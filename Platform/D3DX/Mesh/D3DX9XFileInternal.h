// The .x reader's parsed form, shared by the parser (D3DX9XFile.cpp) and the
// hierarchy builder (D3DX9XFileLoad.cpp): every data object with its type,
// name, flat list of values (numbers and strings in file order), references
// and child objects. Text, binary and compressed files parse to the same tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace XFile {

struct Value {
    double number = 0;
    int32_t string = -1; // index into XObject::strings, or -1 for a number
};

struct XObject {
    std::string type;
    std::string name;
    std::vector<Value> values;
    std::vector<std::string> strings;
    std::vector<std::string> references;
    std::vector<XObject> children;
};

// Limits that keep hostile files bounded.
constexpr int kMaxDepth = 32;
constexpr size_t kMaxInflated = 128u << 20; // bytes a compressed file may expand to
constexpr size_t kMaxValues = 8u << 20;     // numbers and strings in one file

// Parses a whole file into its top-level objects; false with a reason on any
// malformed, cut or oversized input.
bool Parse(const uint8_t* data, size_t size, std::vector<XObject>& objects, std::string& error);

// Reads an object's values in order, checking kind and supply.
class Cursor {
public:
    explicit Cursor(const XObject& object) : object_(object) {}
    bool Number(double& out);
    bool Float(float& out);
    bool Count(uint32_t& out, size_t valuesPerItem); // a count the remaining values can hold
    bool Index(uint32_t& out, uint32_t limit);       // an integer below limit
    bool String(std::string& out);
    size_t Remaining() const { return object_.values.size() - next_; }

private:
    const XObject& object_;
    size_t next_ = 0;
};

} // namespace XFile
