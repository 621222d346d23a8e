// The .x file parser. The 16-byte header names the form: "txt " (text tokens),
// "bin " (binary tokens: 16-bit token ids, counted names, counted strings
// closed by a ';' or ',' token, integer and float lists), or "tzip"/"bzip" (the same after MSZIP
// decompression: a 32-bit total size, then blocks of a 16-bit uncompressed size, a 16-bit
// compressed size and "CK" followed by raw deflate data, each block's window
// carried into the next). Both token forms feed one parser that skips template
// declarations and collects data objects, bounded in depth and size.
#include "D3DX/Mesh/D3DX9XFileInternal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace XFile {

namespace {

// Both lexer forms reduce to these kinds, so the parser never needs to know which one it reads. In
// text, type keywords such as DWORD come out as Name; in binary they are Other.
enum class Kind {
    End,
    Name,
    String,
    Number,
    Guid,
    OBrace,
    CBrace,
    Separator, // ; and ,
    Template,
    Other, // brackets, type keywords and the like: only inside templates
    Error
};

struct Token {
    Token(Kind k = Kind::End, std::string t = {}, double n = 0)
        : kind(k), text(std::move(t)), number(n) {}
    Kind kind;
    std::string text;
    double number;
};

uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Keeps raw pointers into the caller's buffer, which must outlive it. Names and strings are copied
// into tokens, so what the parser builds doesn't depend on the buffer afterwards.
class Lexer {
public:
    Lexer(const uint8_t* data, size_t size, bool binary, bool doubles)
        : p_(data), end_(data + size), binary_(binary), doubles_(doubles) {}

    Token Next() { return binary_ ? NextBinary() : NextText(); }
    const std::string& Error() const { return error_; }

private:
    Token Fail(const char* why) {
        if (error_.empty())
            error_ = why;
        return Token{Kind::Error, {}, 0};
    }

    Token NextText() {
        for (;;) {
            while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n'))
                ++p_;
            if (p_ < end_ && (*p_ == '#' || (*p_ == '/' && p_ + 1 < end_ && p_[1] == '/'))) {
                while (p_ < end_ && *p_ != '\n')
                    ++p_;
                continue;
            }
            break;
        }
        if (p_ >= end_)
            return Token{};
        const char c = char(*p_);
        switch (c) {
        case '{':
            ++p_;
            return Token{Kind::OBrace};
        case '}':
            ++p_;
            return Token{Kind::CBrace};
        case ';':
        case ',':
            ++p_;
            return Token{Kind::Separator};
        case '[':
        case ']':
        case '.':
            if (c != '.' || p_ + 1 >= end_ || !std::isdigit(p_[1])) {
                ++p_;
                return Token{Kind::Other};
            }
            break;
        case '<': {
            const uint8_t* close =
                static_cast<const uint8_t*>(std::memchr(p_, '>', size_t(end_ - p_)));
            // The closing '>' must come within 64 bytes, so a stray '<' can't swallow data up to
            // some far-off '>'. The digits are dropped because the parser doesn't compare GUIDs.
            if (!close || close - p_ > 64)
                return Fail("unterminated GUID");
            p_ = close + 1;
            return Token{Kind::Guid};
        }
        case '"': {
            // There are no escapes: the string runs to the next quote, and backslashes in it stay
            // as they are, as in texture paths.
            const uint8_t* close =
                static_cast<const uint8_t*>(std::memchr(p_ + 1, '"', size_t(end_ - p_ - 1)));
            if (!close)
                return Fail("unterminated string");
            Token t{Kind::String,
                    std::string(reinterpret_cast<const char*>(p_ + 1), close - p_ - 1)};
            p_ = close + 1;
            return t;
        }
        default:
            break;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
            char buffer[64];
            size_t n = 0;
            while (p_ + n < end_ && n < sizeof buffer - 1 &&
                   (std::isdigit(p_[n]) || p_[n] == '-' || p_[n] == '+' || p_[n] == '.' ||
                    p_[n] == 'e' || p_[n] == 'E'))
                ++n;
            std::memcpy(buffer, p_, n);
            buffer[n] = 0;
            char* stop = nullptr;
            const double value = std::strtod(buffer, &stop);
            // Catches a lone sign or dot, where strtod consumes nothing, and overflow such as
            // 1e999, which it returns as infinity.
            if (stop == buffer || !std::isfinite(value))
                return Fail("bad number");
            // Advances only by what strtod used: from "1-2" the copy holds three characters,
            // strtod stops after the 1, and -2 becomes the next token.
            p_ += stop - buffer;
            return Token{Kind::Number, {}, value};
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const uint8_t* start = p_;
            while (p_ < end_ && (std::isalnum(*p_) || *p_ == '_' || *p_ == '-' || *p_ == '.'))
                ++p_;
            std::string word(reinterpret_cast<const char*>(start), p_ - start);
            if (word == "template")
                return Token{Kind::Template};
            return Token{Kind::Name, std::move(word)};
        }
        return Fail("unexpected character");
    }

    // Binary token ids of the format.
    enum : uint16_t {
        kName = 1,
        kString = 2,
        kInteger = 3,
        kGuid = 5,
        kIntegerList = 6,
        kFloatList = 7,
        kOBrace = 10,
        kCBrace = 11,
        kComma = 19,
        kSemicolon = 20,
        kTemplate = 31,
    };

    bool Have(size_t n) const { return size_t(end_ - p_) >= n; }

    // Reads one 16-bit token id with its payload, or hands out the next item of a list already
    // begun, so that a list looks to the parser like the separate numbers of the text form.
    Token NextBinary() {
        // No bounds check per item: the whole list was measured against the buffer before
        // listLeft_ was set.
        if (listLeft_) {
            --listLeft_;
            double value;
            if (listFloats_) {
                if (doubles_) {
                    std::memcpy(&value, p_, 8);
                    p_ += 8;
                } else {
                    float f;
                    std::memcpy(&f, p_, 4);
                    value = f;
                    p_ += 4;
                }
                if (!std::isfinite(value))
                    return Fail("bad float");
            } else {
                value = Read32(p_);
                p_ += 4;
            }
            return Token{Kind::Number, {}, value};
        }
        if (p_ >= end_)
            return Token{};
        if (!Have(2))
            return Fail("cut token");
        const uint16_t id = uint16_t(p_[0] | p_[1] << 8);
        p_ += 2;
        switch (id) {
        case kName:
        case kString: {
            if (!Have(4))
                return Fail("cut name");
            const uint32_t length = Read32(p_);
            p_ += 4;
            // Checked before the copy, as length comes straight from the file and can be as large
            // as 4294967295.
            if (!Have(length))
                return Fail("name longer than the file");
            Token t{id == kName ? Kind::Name : Kind::String,
                    std::string(reinterpret_cast<const char*>(p_), length)};
            p_ += length;
            if (id == kString) {
                // A string ends with its terminator, a ';' or ',' token.
                if (!Have(2))
                    return Fail("cut string");
                const uint16_t terminator = uint16_t(p_[0] | p_[1] << 8);
                if (terminator != kSemicolon && terminator != kComma)
                    return Fail("string without its terminator");
                p_ += 2;
                // Files from our earlier writer padded the terminator to 4
                // bytes; a zero token is never valid, so it is skipped.
                if (Have(2) && p_[0] == 0 && p_[1] == 0)
                    p_ += 2;
            }
            return t;
        }
        case kInteger:
            if (!Have(4))
                return Fail("cut integer");
            p_ += 4;
            return Token{Kind::Number, {}, double(Read32(p_ - 4))};
        case kGuid:
            if (!Have(16))
                return Fail("cut GUID");
            p_ += 16;
            return Token{Kind::Guid};
        case kIntegerList:
        case kFloatList: {
            if (!Have(4))
                return Fail("cut list");
            const uint32_t count = Read32(p_);
            p_ += 4;
            listFloats_ = id == kFloatList;
            const size_t item = listFloats_ ? (doubles_ ? 8 : 4) : 4;
            // Dividing the bytes left avoids the overflow that count * item could have. With 20
            // bytes left and 8-byte items, 20 / 8 is 2, so a count of 3 fails.
            if (count > size_t(end_ - p_) / item)
                return Fail("list longer than the file");
            listLeft_ = count;
            return NextBinary();
        }
        case kOBrace:
            return Token{Kind::OBrace};
        case kCBrace:
            return Token{Kind::CBrace};
        case kComma:
        case kSemicolon:
            return Token{Kind::Separator};
        case kTemplate:
            return Token{Kind::Template};
        default:
            // These ids have no payload, so consuming the id is enough to step over them inside a
            // template. An unknown id must fail, since the length of its payload can't be known.
            if ((id >= 12 && id <= 18) || (id >= 40 && id <= 53))
                return Token{Kind::Other};
            return Fail("unknown binary token");
        }
    }

    const uint8_t* p_;
    const uint8_t* end_;
    bool binary_;
    bool doubles_;
    // Items still to hand out from the current binary list; listFloats_ gives their kind. Both
    // persist between calls to Next.
    uint32_t listLeft_ = 0;
    bool listFloats_ = false;
    std::string error_;
};

// Recursive descent over the lexer's tokens. Numbers are stored without regard to the fields they
// belong to: templates are skipped, so the readers must know each type's layout.
class Parser {
public:
    explicit Parser(Lexer& lexer) : lexer_(lexer) {}

    // Separators between top-level objects are ignored. On failure objects may already hold what
    // was read before the error, so callers must not use it then.
    bool File(std::vector<XObject>& objects, std::string& error) {
        for (;;) {
            Token t = lexer_.Next();
            switch (t.kind) {
            case Kind::End:
                return true;
            case Kind::Template:
                if (!SkipTemplate())
                    return Failed(error);
                break;
            case Kind::Name:
                objects.emplace_back();
                // The reference to back() stays valid during the call: Object adds to its own
                // children, never to this vector.
                if (!Object(std::move(t.text), objects.back(), 0))
                    return Failed(error);
                break;
            case Kind::Separator:
                break;
            default:
                error_ = error_.empty() ? "unexpected token at top level" : error_;
                return Failed(error);
            }
        }
    }

private:
    bool Failed(std::string& error) {
        // A lexer reason is more exact than the parser's general one, so it wins.
        error = !lexer_.Error().empty() ? lexer_.Error() : error_;
        return false;
    }

    bool SkipTemplate() {
        int depth = 0;
        for (;;) {
            Token t = lexer_.Next();
            if (t.kind == Kind::End || t.kind == Kind::Error) {
                error_ = "cut template";
                return false;
            }
            if (t.kind == Kind::OBrace)
                ++depth;
            else if (t.kind == Kind::CBrace && --depth <= 0)
                return true;
        }
    }

    // Called after the type word has been read: takes an optional name and the opening brace, then
    // fills the object until its closing brace. "Frame Root {" gives type Frame and name Root;
    // "Mesh {" leaves the name empty.
    bool Object(std::string type, XObject& object, int depth) {
        // Bounds the recursion: top-level objects have depth 0, so with a limit of 32 the deepest
        // accepted object has depth 31.
        if (depth >= kMaxDepth) {
            error_ = "objects nested too deeply";
            return false;
        }
        object.type = std::move(type);
        Token t = lexer_.Next();
        if (t.kind == Kind::Name) {
            object.name = std::move(t.text);
            t = lexer_.Next();
        }
        if (t.kind != Kind::OBrace) {
            error_ = "data object without a body";
            return false;
        }
        for (;;) {
            t = lexer_.Next();
            switch (t.kind) {
            case Kind::CBrace:
                return true;
            case Kind::Number:
                // Counted over the whole file, not per object, so many small objects can't add up
                // to more than the limit.
                if (++values_ > kMaxValues)
                    return TooMany();
                object.values.push_back({t.number, -1});
                break;
            case Kind::String:
                if (++values_ > kMaxValues)
                    return TooMany();
                // Keeps a string's place among the numbers: its Value holds the index it is about
                // to get in strings, so this must come before the push_back there.
                object.values.push_back({0, int32_t(object.strings.size())});
                object.strings.push_back(std::move(t.text));
                break;
            case Kind::Name:
                object.children.emplace_back();
                if (!Object(std::move(t.text), object.children.back(), depth + 1))
                    return false;
                break;
            case Kind::OBrace: { // a reference: { name [guid] }
                std::string name;
                for (;;) {
                    t = lexer_.Next();
                    // Accepts a name, a GUID or both before the closing brace. A GUID alone leaves
                    // an empty name in references, while a second name is an error.
                    if (t.kind == Kind::Name && name.empty())
                        name = std::move(t.text);
                    else if (t.kind == Kind::CBrace)
                        break;
                    else if (t.kind != Kind::Guid) {
                        error_ = "bad reference";
                        return false;
                    }
                }
                object.references.push_back(std::move(name));
                break;
            }
            // Separators are dropped because the counts in the data already give the structure:
            // 3;0,1,2; becomes the values 3, 0, 1, 2.
            case Kind::Separator:
            case Kind::Guid:
                break;
            default:
                error_ = error_.empty() ? "cut or malformed data object" : error_;
                return false;
            }
        }
    }

    bool TooMany() {
        error_ = "too many values";
        return false;
    }

    Lexer& lexer_;
    std::string error_;
    size_t values_ = 0;
};

// MSZIP: blocks of raw deflate, each one's window carried into the next.
bool Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& error) {
    if (size < 4) {
        error = "cut compressed file";
        return false;
    }
    const uint32_t total = Read32(data);
    // The stored size includes the 16-byte file header, which isn't compressed: 1016 means 1000
    // bytes to produce. Testing total < 16 first keeps the subtraction from wrapping.
    if (total < 16 || total - 16 > kMaxInflated) {
        error = "compressed size out of range";
        return false;
    }
    const size_t expected = total - 16;
    out.clear();
    // The claimed size isn't reserved outright; the guess is capped by the input's length. A
    // 100-byte body reserves at most 7424 bytes, whatever it claims.
    out.reserve(std::min<size_t>(expected, size * 64 + 1024));
    size_t at = 4;
    while (out.size() < expected) {
        if (size - at < 6) {
            error = "cut compressed block";
            return false;
        }
        const size_t plain = data[at] | data[at + 1] << 8;
        const size_t packed = data[at + 2] | data[at + 3] << 8;
        at += 4;
        // packed includes the two bytes of CK, hence the minimum of 2. plain must be nonzero so
        // that each pass makes progress, and must not go beyond the announced total.
        if (packed < 2 || packed > size - at || data[at] != 'C' || data[at + 1] != 'K' ||
            plain == 0 || plain > expected - out.size()) {
            error = "bad compressed block";
            return false;
        }
        z_stream z{};
        // Negative window bits select raw deflate with no zlib header, here with the full 32 KB
        // window.
        if (inflateInit2(&z, -15) != Z_OK) {
            error = "inflate failed";
            return false;
        }
        // Each block is its own deflate stream but may refer back to earlier output, so up to the
        // last 32768 bytes are handed over as a dictionary. zlib copies them, so the resize below
        // may move out.
        const size_t window = std::min<size_t>(out.size(), 32768);
        if (window &&
            inflateSetDictionary(&z, out.data() + out.size() - window, uInt(window)) != Z_OK) {
            inflateEnd(&z);
            error = "inflate failed";
            return false;
        }
        const size_t base = out.size();
        out.resize(base + plain);
        z.next_in = const_cast<Bytef*>(data + at + 2);
        z.avail_in = uInt(packed - 2);
        z.next_out = out.data() + base;
        z.avail_out = uInt(plain);
        const int result = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        // The stream must end and fill its space exactly; a shorter block would leave zero padding
        // in the output.
        if (result != Z_STREAM_END || z.avail_out != 0) {
            error = "corrupt compressed block";
            return false;
        }
        at += packed;
    }
    return true;
}

} // namespace

bool Parse(const uint8_t* data, size_t size, std::vector<XObject>& objects, std::string& error) {
    objects.clear();
    if (!data || size < 16 || std::memcmp(data, "xof ", 4) != 0) {
        error = "not an .x file";
        return false;
    }
    const std::string format(reinterpret_cast<const char*>(data + 8), 4);
    const std::string floats(reinterpret_cast<const char*>(data + 12), 4);
    if (floats != "0032" && floats != "0064") {
        error = "bad float size";
        return false;
    }
    const bool doubles = floats == "0064";
    // Declared out here because the lexer keeps pointers into it until File returns.
    std::vector<uint8_t> inflated;
    const uint8_t* body = data + 16;
    size_t length = size - 16;
    bool binary;
    if (format == "txt " || format == "bin ") {
        binary = format == "bin ";
    } else if (format == "tzip" || format == "bzip") {
        binary = format == "bzip";
        if (!Inflate(body, length, inflated, error))
            return false;
        body = inflated.data();
        length = inflated.size();
    } else {
        error = "unknown .x form";
        return false;
    }
    Lexer lexer(body, length, binary, doubles);
    Parser parser(lexer);
    return parser.File(objects, error);
}

// A value of the wrong kind is left unread, so the caller can still try String on it.
bool Cursor::Number(double& out) {
    if (next_ >= object_.values.size() || object_.values[next_].string >= 0)
        return false;
    out = object_.values[next_++].number;
    return true;
}

bool Cursor::Float(float& out) {
    double value;
    // The limit is just under the largest float, so the narrowing can't overflow to infinity.
    if (!Number(value) || !std::isfinite(value) || std::fabs(value) > 3.4e38)
        return false;
    out = float(value);
    return true;
}

bool Cursor::Count(uint32_t& out, size_t valuesPerItem) {
    double value;
    // Comparing with the values left stops a false count before a caller allocates for it: 100
    // positions at 3 values each need 300 more, so 299 left fails. A valuesPerItem of 0 turns this
    // comparison off.
    if (!Number(value) || value < 0 || value != std::floor(value) ||
        value * double(valuesPerItem) > double(Remaining()))
        return false;
    out = uint32_t(value);
    return true;
}

bool Cursor::Index(uint32_t& out, uint32_t limit) {
    double value;
    // The limit itself is refused: with limit 8, 7 passes and 8 fails, and with limit 0 nothing
    // passes.
    if (!Number(value) || value < 0 || value != std::floor(value) || value >= double(limit))
        return false;
    out = uint32_t(value);
    return true;
}

bool Cursor::String(std::string& out) {
    if (next_ >= object_.values.size() || object_.values[next_].string < 0)
        return false;
    out = object_.strings[size_t(object_.values[next_++].string)];
    return true;
}

} // namespace XFile
