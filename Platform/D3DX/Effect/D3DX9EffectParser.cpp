// The effect-file reader: a tokenizer over preprocessed text that follows the
// preprocessor's #line markers, and a reader of the top-level declarations.
// Techniques, textures, samplers' state blocks, strings, shader variables,
// annotations and parameter initialisers are recorded and blanked out of the
// HLSL (newlines kept); functions, structs and static globals pass through.
#include "D3DX/Effect/D3DX9EffectInternal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

namespace Platform::D3DX::Fx {

namespace {

// Splits the effect text into tokens once, then walks them by recursive descent to fill an
// EffectSource and to produce the HLSL. Tokens carry byte offsets into the source and hlsl_ starts
// as a copy of it, so a range of tokens can be blanked by position. Parse calls TopLevel until the
// End token; TopLevel hands techniques to TechniqueBlock and functions to Function, and reads
// variables itself with ReadType, Literal, Annotations and StateBlock. The first error clears ok_,
// which the loops test to stop. Replacements longer than their token shift offsets, so they are
// queued and ParseEffect applies them after parsing.
struct Token {
    enum Kind : uint8_t { Word, Number, String, Punct, End } kind = End;
    std::string text;
    // Byte offsets into the source, end exclusive; Blank and the asm text extraction depend on
    // them.
    size_t begin = 0, end = 0;
    int line = 0;
    // Index into Reader::files_, so that a token need not carry its own copy of the name.
    uint32_t file = 0;
};

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which bytes
// above 0x7F can be.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Nesting is bounded so that hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 64;

// Single use: the constructor tokenizes, then Parse, ApplyRewrites and TakeHlsl are called once
// each in that order.
class Reader {
public:
    // Keeps a reference to `text` and the `errors` pointer, so both must outlive the reader.
    // `errors` is written without a null test on failure.
    Reader(const std::string& text, const std::string& fileName, std::string* errors)
        : text_(text), errors_(errors) {
        // Must come before Tokenize: tokens start with file index 0, which has to name the main
        // file.
        files_.push_back(fileName);
        Tokenize();
        hlsl_ = text;
    }

private:
    // ---- Tokens
    void Tokenize() {
        // One pass over the bytes. `line` and `file` are the position in the original files as the
        // markers give it, while `i` is the position in the preprocessed text.
        size_t i = 0;
        int line = 1;
        uint32_t file = 0;
        bool lineStart = true;
        const size_t n = text_.size();
        while (i < n) {
            const char c = text_[i];
            if (c == '\n') {
                ++line, ++i, lineStart = true;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
                continue;
            }
            // A '#' counts as a directive when just whitespace precedes it on its line. Directives
            // yield no tokens, so the grammar code does not meet them.
            if (c == '#' && lineStart) {
                size_t end = text_.find('\n', i);
                if (end == std::string::npos)
                    end = n;
                const std::string directive = text_.substr(i, end - i);
                Directive(directive, &line, &file);
                // Stops on the newline rather than after it, so the newline branch still counts
                // the line and sets lineStart again.
                i = end;
                continue;
            }
            lineStart = false;
            Token t;
            t.begin = i;
            t.line = line;
            t.file = file;
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                while (i < n &&
                       (std::isalnum(static_cast<unsigned char>(text_[i])) || text_[i] == '_'))
                    ++i;
                t.kind = Token::Word;
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '.' && i + 1 < n &&
                        std::isdigit(static_cast<unsigned char>(text_[i + 1])))) {
                // A sign belongs to the number when it follows an exponent letter, so "1e-5" is
                // one token. In hex, E is a digit, so "0x1E-5" gives "0x1E", "-" and "5". Suffixes
                // such as the f of "1.0f" are taken in as well.
                while (i < n &&
                       (std::isalnum(static_cast<unsigned char>(text_[i])) || text_[i] == '.' ||
                        ((text_[i] == '+' || text_[i] == '-') &&
                         (text_[i - 1] == 'e' || text_[i - 1] == 'E') &&
                         !(text_[t.begin] == '0' && t.begin + 1 < n &&
                           (text_[t.begin + 1] == 'x' || text_[t.begin + 1] == 'X')))))
                    ++i;
                t.kind = Token::Number;
            } else if (c == '"') {
                ++i;
                // An unclosed string ends at the newline. A backslash takes the next character
                // with it, so \" does not close the string. The quotes stay in the token's text
                // and Literal strips them.
                while (i < n && text_[i] != '"' && text_[i] != '\n') {
                    if (text_[i] == '\\' && i + 1 < n)
                        ++i;
                    ++i;
                }
                if (i < n && text_[i] == '"')
                    ++i;
                t.kind = Token::String;
            } else {
                // Punctuation is split into single characters: "==" gives two tokens.
                ++i;
                t.kind = Token::Punct;
            }
            t.end = i;
            t.text = text_.substr(t.begin, t.end - t.begin);
            tokens_.push_back(std::move(t));
        }
        // The end is reported on the last line that holds something.
        Token end;
        end.begin = end.end = n;
        end.line = tokens_.empty() ? line : tokens_.back().line;
        end.file = tokens_.empty() ? file : tokens_.back().file;
        // This End token guarantees that tokens_ is not empty, which the `size() - 1` in Peek and
        // Next relies on.
        tokens_.push_back(end);
    }

    // `#line N "file"` sets the next line's number and file.
    void Directive(const std::string& directive, int* line, uint32_t* file) {
        size_t at = directive.find_first_not_of(" \t", 1);
        if (at == std::string::npos || directive.compare(at, 4, "line") != 0)
            return;
        at += 4;
        char* end = nullptr;
        const long number = std::strtol(directive.c_str() + at, &end, 10);
        // Without digits, or with a number out of range, the directive is ignored and counting
        // goes on as before.
        if (end == directive.c_str() + at || number < 0 || number > 100000000)
            return;
        *line = static_cast<int>(number) - 1; // the directive's own newline follows
        const size_t quote = directive.find('"', static_cast<size_t>(end - directive.c_str()));
        if (quote != std::string::npos) {
            const size_t close = directive.find('"', quote + 1);
            const std::string name = directive.substr(
                quote + 1, close == std::string::npos ? std::string::npos : close - quote - 1);
            // For a new name the search yields files_.size(), which is the index the name gets
            // when it is pushed just after. A known name reuses its index, so returning from an
            // include adds no duplicate.
            auto it = std::find(files_.begin(), files_.end(), name);
            *file = static_cast<uint32_t>(it - files_.begin());
            if (it == files_.end())
                files_.push_back(name);
        }
    }

    // Looking past the end gives the End token, so callers may test two or three tokens ahead
    // without a bounds check.
    const Token& Peek(size_t ahead = 0) const {
        return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
    }
    // Does not move past End: a loop that just calls Next would spin there, so each loop needs its
    // own End test or an error that clears ok_. The reference stays valid because tokens_ is not
    // changed after construction.
    const Token& Next() {
        const Token& t = Peek();
        if (pos_ < tokens_.size() - 1)
            ++pos_;
        return t;
    }
    // Compares case-sensitively, which suits punctuation and HLSL keywords. Strings and End do not
    // match, so a brace inside quotes cannot open or close a group.
    bool Is(const char* text, size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind != Token::End && t.kind != Token::String && t.text == text;
    }
    // `text` must be given in lower case, since just the token is folded.
    bool IsWordI(const char* text, size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind == Token::Word && Lower(t.text) == text;
    }

    // ---- Errors
    std::string Where(const Token& t) const {
        return files_[t.file] + "(" + std::to_string(t.line) + ")";
    }
    // Reports the first error and drops later ones, which would mostly follow from it. ok_ is not
    // set back to true, so one failure settles the result of Parse.
    void Fail(const Token& t, const std::string& what) {
        if (!ok_)
            return;
        ok_ = false;
        if (t.kind == Token::End)
            *errors_ += Where(t) + ": error: unexpected end of file (" + what + ")\n";
        else
            *errors_ += Where(t) + ": error: " + what + " near '" + t.text + "'\n";
    }
    // Consumes the token on a match; otherwise the position stays and the error names the token
    // found.
    bool Expect(const char* text) {
        if (Is(text)) {
            Next();
            return true;
        }
        Fail(Peek(), std::string("'") + text + "' expected");
        return false;
    }
    // Returns "" after reporting an error, so callers that go on must test ok_ or meet a later
    // check that does.
    std::string Name(const char* what) {
        if (Peek().kind != Token::Word) {
            Fail(Peek(), std::string(what) + " expected");
            return "";
        }
        return Next().text;
    }

    // Blank the text of tokens [first, last) (newlines stay).
    void Blank(size_t first, size_t last) {
        if (first >= last)
            return;
        const size_t begin = tokens_[first].begin, end = tokens_[last - 1].end;
        for (size_t i = begin; i < end; ++i)
            if (hlsl_[i] != '\n')
                hlsl_[i] = ' ';
    }
    // "sampler" has 7 characters and "sampler2D" has 9, so that change cannot be made in place
    // without moving the text behind it, and goes to the queue.
    void Replace(const Token& t, const std::string& with) {
        // Written in place when the new text fits, else appended as a rewrite.
        if (with.size() <= t.end - t.begin) {
            hlsl_.replace(t.begin, with.size(), with);
            for (size_t i = t.begin + with.size(); i < t.end; ++i)
                hlsl_[i] = ' ';
        } else {
            rewrites_.push_back({t.begin, t.end, with});
        }
    }

    // Skips a balanced group starting at an opening bracket.
    bool SkipGroup(const char* open, const char* close) {
        int depth = 0;
        do {
            const Token& t = Peek();
            if (t.kind == Token::End) {
                Fail(t, std::string("'") + close + "' expected");
                return false;
            }
            if (Is(open))
                ++depth;
            else if (Is(close))
                --depth;
            Next();
        } while (depth > 0);
        return true;
    }

    // ---- Types
    struct Type {
        D3DXPARAMETER_CLASS klass = D3DXPC_SCALAR;
        D3DXPARAMETER_TYPE type = D3DXPT_VOID;
        uint32_t rows = 1, columns = 1;
        bool shader = false;
        size_t token = 0; // the type's first token (generic samplers are rewritten)
    };

    // Reads the part after a base name: "" is 1x1, "3" is one row of 3 columns, "4x3" is 4 rows by
    // 3 columns with `matrix` set. Anything else fails, so "floaty" is not taken for a float.
    static bool Dims(const std::string& s, uint32_t* rows, uint32_t* columns, bool* matrix) {
        *matrix = false;
        if (s.empty()) {
            *rows = *columns = 1;
            return true;
        }
        if (s.size() == 1 && s[0] >= '1' && s[0] <= '4') {
            *rows = 1, *columns = static_cast<uint32_t>(s[0] - '0');
            return true;
        }
        if (s.size() == 3 && s[0] >= '1' && s[0] <= '4' && s[1] == 'x' && s[2] >= '1' &&
            s[2] <= '4') {
            *rows = static_cast<uint32_t>(s[0] - '0');
            *columns = static_cast<uint32_t>(s[2] - '0');
            *matrix = true;
            return true;
        }
        return false;
    }

    // Reads a type at the current token; false (nothing read) for other words.
    bool ReadType(Type* type) {
        const Token& t = Peek();
        if (t.kind != Token::Word)
            return false;
        type->token = pos_;
        const std::string word = t.text, lower = Lower(word);
        static const std::map<std::string, D3DXPARAMETER_TYPE> objects = {
            {"texture", D3DXPT_TEXTURE},         {"texture1d", D3DXPT_TEXTURE1D},
            {"texture2d", D3DXPT_TEXTURE2D},     {"texture3d", D3DXPT_TEXTURE3D},
            {"texturecube", D3DXPT_TEXTURECUBE}, {"sampler", D3DXPT_SAMPLER},
            {"sampler1d", D3DXPT_SAMPLER1D},     {"sampler2d", D3DXPT_SAMPLER2D},
            {"sampler3d", D3DXPT_SAMPLER3D},     {"samplercube", D3DXPT_SAMPLERCUBE},
            {"string", D3DXPT_STRING},           {"vertexshader", D3DXPT_VERTEXSHADER},
            {"pixelshader", D3DXPT_PIXELSHADER}};
        // Object type names match in any case; the scalar and vector names below must be written
        // exactly.
        if (auto it = objects.find(lower); it != objects.end()) {
            Next();
            type->klass = D3DXPC_OBJECT;
            type->type = it->second;
            type->shader = it->second == D3DXPT_VERTEXSHADER || it->second == D3DXPT_PIXELSHADER;
            return true;
        }
        static const std::pair<const char*, D3DXPARAMETER_TYPE> scalars[] = {
            {"bool", D3DXPT_BOOL},   {"int", D3DXPT_INT},    {"uint", D3DXPT_INT},
            {"dword", D3DXPT_INT},   {"half", D3DXPT_FLOAT}, {"float", D3DXPT_FLOAT},
            {"double", D3DXPT_FLOAT}};
        // Matches the base as a prefix and lets Dims judge the rest: "float4x4" is "float" plus
        // "4x4". When Dims refuses, the next base is tried.
        for (const auto& [base, kind] : scalars) {
            const size_t len = std::strlen(base);
            if (word.compare(0, len, base) != 0)
                continue;
            bool matrix = false;
            if (!Dims(word.substr(len), &type->rows, &type->columns, &matrix))
                continue;
            Next();
            type->type = kind;
            // The class follows the shape: float1 has one column and is a scalar, whereas float1x1
            // is a matrix because it was written with an 'x'. The row-major class is set later, by
            // TopLevel.
            type->klass = matrix              ? D3DXPC_MATRIX_COLUMNS
                          : type->columns > 1 ? D3DXPC_VECTOR
                                              : D3DXPC_SCALAR;
            return true;
        }
        if (word == "vector" || word == "matrix") {
            Next();
            const bool matrix = word == "matrix";
            type->type = D3DXPT_FLOAT;
            type->rows = matrix ? 4 : 1;
            type->columns = 4;
            // The template arguments are optional: a bare `vector` is four floats and a bare
            // `matrix` is 4x4 floats. matrix<float, 3, 4> gives 3 rows and 4 columns;
            // vector<float, 3> gives 3 columns.
            if (Is("<")) {
                Next();
                Type element;
                // The element type must be scalar; float2 inside the brackets is an error.
                if (!ReadType(&element) || element.klass != D3DXPC_SCALAR) {
                    Fail(Peek(), "scalar type expected");
                    return true;
                }
                type->type = element.type;
                uint32_t dims[2] = {1, 4};
                for (int d = 0; d < (matrix ? 2 : 1); ++d) {
                    if (!Expect(","))
                        return true;
                    const Token& n = Next();
                    if (n.kind != Token::Number || n.text.size() != 1 || n.text[0] < '1' ||
                        n.text[0] > '4') {
                        Fail(n, "dimension 1 to 4 expected");
                        return true;
                    }
                    dims[d] = static_cast<uint32_t>(n.text[0] - '0');
                }
                if (!Expect(">"))
                    return true;
                if (matrix)
                    type->rows = dims[0], type->columns = dims[1];
                else
                    type->columns = dims[0];
            }
            type->klass = matrix              ? D3DXPC_MATRIX_COLUMNS
                          : type->columns > 1 ? D3DXPC_VECTOR
                                              : D3DXPC_SCALAR;
            return true;
        }
        return false;
    }

    // ---- Values: numbers, true/false, {lists}, constructors, strings
    // Flattens a literal value; false (and nothing recorded) for expressions.
    bool Literal(std::vector<float>* values, std::string* text, int depth = 0) {
        // Each brace, sign and constructor adds one level, so this also stops a long run of minus
        // signs.
        if (depth > kMaxDepth) {
            Fail(Peek(), "value nested too deeply");
            return false;
        }
        const Token& t = Peek();
        if (t.kind == Token::String) {
            Next();
            *text = t.text.size() >= 2 ? t.text.substr(1, t.text.size() - 2) : "";
            return true;
        }
        if (Is("{")) {
            Next();
            // A comma may stand before the closing brace: {1, 2,} gives two values. Nested lists
            // are flattened: {{1, 2}, {3, 4}} gives 1, 2, 3, 4.
            while (ok_ && !Is("}")) {
                if (!Literal(values, text, depth + 1))
                    return false;
                if (Is(","))
                    Next();
                else if (!Is("}"))
                    return false;
            }
            return Expect("}");
        }
        if (Is("-") || Is("+")) {
            const bool negative = Is("-");
            Next();
            // Remembers where the operand starts, so the sign reaches just its own values: {1,
            // -float2(2, 3)} gives 1, -2, -3 and leaves the first alone.
            const size_t before = values->size();
            if (!Literal(values, text, depth + 1))
                return false;
            if (negative)
                for (size_t i = before; i < values->size(); ++i)
                    (*values)[i] = -(*values)[i];
            return true;
        }
        if (t.kind == Token::Number) {
            Next();
            char* end = nullptr;
            const bool hex =
                t.text.size() > 1 && t.text[0] == '0' && (t.text[1] == 'x' || t.text[1] == 'X');
            // Hex goes through strtoul and becomes a float by value, so 0x10 gives 16. For
            // decimals strtof stops at a suffix, so "1.5f" gives 1.5.
            float v = hex ? static_cast<float>(std::strtoul(t.text.c_str(), &end, 16))
                          : std::strtof(t.text.c_str(), &end);
            values->push_back(v);
            return true;
        }
        if (t.kind == Token::Word) {
            const std::string lower = Lower(t.text);
            if (lower == "true" || lower == "false") {
                Next();
                values->push_back(lower == "true" ? 1.f : 0.f);
                return true;
            }
            Type type;
            const size_t start = pos_;
            // A constructor such as float3(1, 0, 0) adds its arguments as a list would. Object
            // types are left out, since they have no literal values.
            if (ReadType(&type) && type.klass != D3DXPC_OBJECT && Is("(")) {
                Next();
                while (ok_ && !Is(")")) {
                    if (!Literal(values, text, depth + 1))
                        return false;
                    if (Is(","))
                        Next();
                    else if (!Is(")"))
                        return false;
                }
                return Expect(")");
            }
            // ReadType may have consumed a type name that no '(' follows; going back leaves the
            // word for the caller.
            pos_ = start;
        }
        return false;
    }

    // Skips an initialiser that is not a literal, up to ',' or ';' at depth 0.
    void SkipExpression() {
        int depth = 0;
        while (ok_) {
            const Token& t = Peek();
            if (t.kind == Token::End) {
                Fail(t, "';' expected");
                return;
            }
            if (depth == 0 && (Is(",") || Is(";")))
                return;
            if (Is("(") || Is("{") || Is("["))
                ++depth;
            else if (Is(")") || Is("}") || Is("]"))
                --depth;
            Next();
        }
    }

    // ---- Annotations: < type name = value; ... >
    void Annotations(std::vector<Parameter>* out) {
        if (!Is("<"))
            return;
        const size_t first = pos_;
        Next();
        while (ok_ && !Is(">")) {
            Parameter a;
            a.flags = D3DX_PARAMETER_ANNOTATION;
            Type type;
            a.line = Peek().line;
            if (!ReadType(&type)) {
                Fail(Peek(), "annotation type expected");
                return;
            }
            a.klass = type.klass, a.type = type.type, a.rows = type.rows, a.columns = type.columns;
            a.name = Name("annotation name");
            if (Is("=")) {
                Next();
                const size_t at = pos_;
                // An expression that is not a literal is allowed but not evaluated; the annotation
                // then keeps zeros. Clearing drops numbers pushed before the failure, as in {1, 2,
                // foo}.
                if (!Literal(&a.values, &a.text)) {
                    pos_ = at;
                    SkipExpression();
                    a.values.clear();
                }
            }
            // Brings the list to the declared shape: a float4 given two numbers gets two zeros,
            // and surplus numbers are cut off.
            a.values.resize(static_cast<size_t>(a.rows) * a.columns, 0.f);
            if (!Expect(";"))
                return;
            out->push_back(std::move(a));
        }
        Expect(">");
        // pos_ is now past '>', so the brackets go too. For a variable this must happen here,
        // since the rest of its declaration can stay in the HLSL.
        Blank(first, pos_);
    }

    // ---- State assignments
    // `Name[index] = value;` inside a pass (or a sampler_state block).
    bool Assignment(bool inSampler, StateAssignment* a) {
        // Taking the name first fixes the line and file of the assignment, and errors about the
        // state or its value point at or near it.
        const Token& nameToken = Next();
        a->line = nameToken.line;
        a->file = files_[nameToken.file];
        if (nameToken.kind != Token::Word) {
            Fail(nameToken, "state name expected");
            return false;
        }
        // Fills in `a`, whose kind then decides how the value after '=' is read.
        if (!FindState(nameToken.text, inSampler, a)) {
            Fail(nameToken, "unknown state '" + nameToken.text + "'");
            return false;
        }
        if (Is("[")) {
            Next();
            const Token& index = Next();
            uint32_t value = 0;
            // A default StateAssignment lets StateValue read a plain number, so an index may also
            // be hex. Values above 255 are refused.
            if (index.kind != Token::Number ||
                !StateValue(StateAssignment{}, {index.text}, &value) || value > 255) {
                Fail(index, "state index expected");
                return false;
            }
            a->index = value;
            if (!Expect("]"))
                return false;
        }
        if (!Expect("="))
            return false;
        // ShaderValue leaves the ';' unread because shader variables at top level use it too,
        // where a ',' may follow instead.
        if (a->kind == StateAssignment::VertexShader || a->kind == StateAssignment::PixelShader)
            return ShaderValue(a) && Expect(";");
        // <name> and (name) name a parameter; anything else is a literal.
        if ((Is("<") || Is("(")) && Peek(1).kind == Token::Word && (Is(">", 2) || Is(")", 2))) {
            Next();
            a->parameter = Next().text;
            Next();
            return Expect(";");
        }
        // Textures and samplers may be named without brackets, as in `Texture = Diffuse;`. The
        // name is stored as text and not looked up here. NULL goes on to the code below, which
        // leaves `parameter` empty.
        if ((a->kind == StateAssignment::Texture || a->kind == StateAssignment::SamplerBlock) &&
            Peek().kind == Token::Word && !IsWordI("null")) {
            a->parameter = Next().text;
            return Expect(";");
        }
        std::vector<std::string> words;
        // Kept for the error message, since the loop below moves past the value.
        const Token& first = Peek();
        while (ok_ && !Is(";")) {
            const Token& t = Next();
            // Is looks at the token after `t`, so in `ZEnable = TRUE }` the missing ';' is
            // reported at the brace, before the loop runs on into the text behind it.
            if (t.kind == Token::End || Is("}")) {
                Fail(Peek(), "';' expected");
                return false;
            }
            words.push_back(t.text);
        }
        // Names were handled above, so NULL is what remains valid here, and it sets neither a
        // value nor a parameter.
        if (a->kind == StateAssignment::Texture || a->kind == StateAssignment::SamplerBlock) {
            if (!(words.size() == 1 && Lower(words[0]) == "null")) {
                Fail(first, "texture or sampler expected");
                return false;
            }
        } else if (!StateValue(*a, words, &a->value)) {
            Fail(first, "bad value for state '" + nameToken.text + "'");
            return false;
        }
        return Expect(";");
    }

    // compile profile entry(args) | asm { ... } | NULL | (name) | <name> | name
    bool ShaderValue(StateAssignment* a) {
        if (IsWordI("compile")) {
            Next();
            a->profile = Name("profile");
            a->entry = Name("function name");
            if (!Expect("("))
                return false;
            while (ok_ && !Is(")")) {
                std::vector<float> values;
                std::string text;
                const size_t at = pos_;
                std::string parameter;
                // A lone word before ',' or ')' is a parameter name, while float3(1, 0, 0) is
                // followed by '(' and is read as a literal. true and false are literals although
                // they are words.
                if (Peek().kind == Token::Word && (Is(",", 1) || Is(")", 1)) && !IsWordI("true") &&
                    !IsWordI("false")) {
                    parameter = Next().text;
                } else if (!Literal(&values, &text)) {
                    pos_ = at;
                    Fail(Peek(), "literal or parameter expected as compile argument");
                    return false;
                }
                // Both lists grow together, so index i means the same argument in each. Main(2,
                // Skin) gives literalArgs {{2}, {}} and argParameters {"", "Skin"}.
                a->literalArgs.push_back(values);
                a->argParameters.push_back(parameter);
                if (Is(","))
                    Next();
                else if (!Is(")")) {
                    Fail(Peek(), "')' expected");
                    return false;
                }
            }
            return Expect(")");
        }
        if (IsWordI("asm")) {
            Next();
            if (!Is("{")) {
                Fail(Peek(), "'{' expected");
                return false;
            }
            const size_t open = pos_;
            if (!SkipGroup("{", "}"))
                return false;
            // SkipGroup ended just after the closing brace, so token pos_ - 1 is that brace. The
            // text between the braces is copied from the source with its line breaks, which token
            // texts would lose.
            const size_t begin = tokens_[open].end, end = tokens_[pos_ - 1].begin;
            a->assembly = text_.substr(begin, end - begin);
            return true;
        }
        if (IsWordI("null")) {
            Next();
            return true;
        }
        if ((Is("<") || Is("(")) && Peek(1).kind == Token::Word && (Is(">", 2) || Is(")", 2))) {
            Next();
            a->parameter = Next().text;
            Next();
            return true;
        }
        if (Peek().kind == Token::Word) {
            a->parameter = Next().text;
            return true;
        }
        Fail(Peek(), "shader expected");
        return false;
    }

    // Shared by passes and sampler blocks; `inSampler` is passed on so that FindState looks a name
    // up for the right context.
    void StateBlock(bool inSampler, std::vector<StateAssignment>* out) {
        if (!Expect("{"))
            return;
        while (ok_ && !Is("}")) {
            if (Peek().kind == Token::End) {
                Fail(Peek(), "'}' expected");
                return;
            }
            StateAssignment a;
            if (!Assignment(inSampler, &a))
                return;
            out->push_back(std::move(a));
        }
        Expect("}");
    }

    // ---- technique Name <annotations> { pass Name <annotations> { states } ... }
    void TechniqueBlock(EffectSource* out) {
        const size_t first = pos_;
        Next();
        Technique technique;
        if (Peek().kind == Token::Word)
            technique.name = Next().text;
        Annotations(&technique.annotations);
        if (!Expect("{"))
            return;
        while (ok_ && !Is("}")) {
            if (!IsWordI("pass")) {
                Fail(Peek(), "'pass' expected");
                return;
            }
            Next();
            Pass pass;
            if (Peek().kind == Token::Word)
                pass.name = Next().text;
            Annotations(&pass.annotations);
            StateBlock(false, &pass.states);
            technique.passes.push_back(std::move(pass));
        }
        if (!Expect("}"))
            return;
        // Consumed before blanking, so that the ';' does not stay behind alone in the HLSL.
        if (Is(";"))
            Next();
        Blank(first, pos_);
        out->techniques.push_back(std::move(technique));
    }

    // ---- Top level
    void TopLevel(EffectSource* out) {
        if (Is(";")) {
            Next();
            return;
        }
        if (IsWordI("technique") || IsWordI("technique9") || IsWordI("technique10") ||
            IsWordI("technique11")) {
            TechniqueBlock(out);
            return;
        }
        // Skipped as a whole and left in the HLSL. Nothing is recorded about the new names: after
        // `typedef float4 Color;`, a variable of type Color counts as unknown and does not become
        // a parameter.
        if (Is("struct") || Is("typedef") || Is("cbuffer")) {
            while (ok_ && !Is(";") && !Is("{")) {
                if (Peek().kind == Token::End) {
                    Fail(Peek(), "';' expected");
                    return;
                }
                Next();
            }
            if (Is("{") && !SkipGroup("{", "}"))
                return;
            while (ok_ && !Is(";")) {
                if (Peek().kind == Token::End) {
                    Fail(Peek(), "';' expected");
                    return;
                }
                Next();
            }
            Next();
            return;
        }
        // Taken before the qualifiers, so that blanking a texture declaration also removes a
        // leading `shared`.
        const size_t declStart = pos_;
        bool isStatic = false, isShared = false, isConst = false, rowMajor = false;
        // Qualifiers may come in any order. Those that change nothing here are accepted and stay
        // in the HLSL.
        for (;;) {
            if (Is("static"))
                isStatic = true;
            else if (Is("shared"))
                isShared = true;
            else if (Is("const"))
                isConst = true;
            else if (Is("row_major"))
                rowMajor = true;
            else if (!(Is("uniform") || Is("extern") || Is("volatile") || Is("column_major") ||
                       Is("inline") || Is("precise")))
                break;
            Next();
        }
        Type type;
        const bool known = ReadType(&type);
        if (!known) {
            // A struct type or void: a function or a variable we do not expose.
            if (Peek().kind != Token::Word) {
                Fail(Peek(), "declaration expected");
                return;
            }
            // The unknown type name is passed over so that the declaration can still be parsed to
            // its end.
            Next();
        }
        // row_major on a type that is not a matrix has no effect here.
        if (rowMajor && type.klass == D3DXPC_MATRIX_COLUMNS)
            type.klass = D3DXPC_MATRIX_ROWS;
        const Token& nameToken = Peek();
        if (nameToken.kind != Token::Word) {
            Fail(nameToken, "name expected");
            return;
        }
        // The name is still unread; a '(' right after it tells a function from a variable, and
        // Function reads the name itself.
        if (Is("(", 1)) {
            Function(out);
            return;
        }
        (void)declStart;
        // Variables, possibly several: name[n] : semantic <annotations> = init, ...
        const bool object = type.klass == D3DXPC_OBJECT;
        // Textures, strings and shader variables are hidden: the whole declaration is blanked.
        // Samplers are objects too, but stay in the HLSL.
        const bool hidden = object && type.type != D3DXPT_SAMPLER &&
                            type.type != D3DXPT_SAMPLER1D && type.type != D3DXPT_SAMPLER2D &&
                            type.type != D3DXPT_SAMPLER3D && type.type != D3DXPT_SAMPLERCUBE;
        // One round per declarator; type and qualifiers are shared, while array size, semantic,
        // annotations and initialiser belong to each name.
        for (;;) {
            Parameter p;
            p.line = Peek().line;
            p.file = files_[Peek().file];
            p.name = Name("name");
            if (!ok_)
                return;
            p.klass = type.klass, p.type = type.type, p.rows = type.rows, p.columns = type.columns;
            if (isShared)
                p.flags |= D3DX_PARAMETER_SHARED;
            if (isConst)
                p.flags |= D3DX_PARAMETER_LITERAL;
            // One dimension with a literal size from 1 to 4096. `x[1]` gives elements = 1, which
            // differs from the 0 of a variable that is no array.
            if (Is("[")) {
                Next();
                const Token& n = Next();
                uint32_t count = 0;
                if (n.kind != Token::Number || !StateValue(StateAssignment{}, {n.text}, &count) ||
                    count == 0 || count > 4096) {
                    Fail(n, "array size expected");
                    return;
                }
                p.elements = count;
                if (!Expect("]"))
                    return;
            }
            // A semantic and a register binding may both appear, as in `: DIFFUSE : register(c4)`.
            // The binding is skipped and left in the HLSL; if several semantics are given, the
            // last is kept.
            while (Is(":")) {
                Next();
                if (Is("register")) {
                    Next();
                    if (!Is("(")) {
                        Fail(Peek(), "'(' expected");
                        return;
                    }
                    if (!SkipGroup("(", ")"))
                        return;
                } else {
                    p.semantic = Name("semantic");
                }
            }
            Annotations(&p.annotations);
            if (!ok_)
                return;
            if (Is("=")) {
                // Points at the '=', so blanking removes it together with the value.
                const size_t initStart = pos_;
                Next();
                // The range test relies on D3DXPARAMETER_TYPE listing the sampler types one after
                // another, from SAMPLER to SAMPLERCUBE.
                if (type.klass == D3DXPC_OBJECT && type.type >= D3DXPT_SAMPLER &&
                    type.type <= D3DXPT_SAMPLERCUBE) {
                    if (IsWordI("sampler_state"))
                        Next();
                    StateBlock(true, &p.samplerStates);
                } else if (type.shader) {
                    // Stored as a one-entry state list, in the same form as a shader assignment in
                    // a pass. The kind is set by hand because there is no state name to look up.
                    StateAssignment a;
                    a.kind = type.type == D3DXPT_VERTEXSHADER ? StateAssignment::VertexShader
                                                              : StateAssignment::PixelShader;
                    a.line = p.line;
                    a.file = p.file;
                    if (!ShaderValue(&a))
                        return;
                    p.samplerStates.push_back(std::move(a));
                } else {
                    const size_t at = pos_;
                    // An expression is skipped rather than rejected, and the parameter then starts
                    // as zeros. The clear drops numbers pushed before the failure.
                    if (!Literal(&p.values, &p.text)) {
                        pos_ = at;
                        p.values.clear();
                        SkipExpression();
                    }
                }
                if (!ok_)
                    return;
                // static and const variables keep their initialiser in the HLSL, where the
                // compiler reads their value. For the others the value is held in the parameter.
                if (!isStatic && !isConst)
                    Blank(initStart, pos_);
            }
            // float4x3 M[2] needs 4 * 3 * 2 = 24 floats. Missing numbers become zeros and surplus
            // ones are cut, so `values` has the size that rows, columns and elements promise.
            const size_t count = static_cast<size_t>(p.rows) * p.columns * std::max(1u, p.elements);
            p.values.resize(count, 0.f);
            // p is moved from here on. Statics and variables of unknown type are parsed but not
            // exposed.
            if (!isStatic && known)
                out->parameters.push_back(std::move(p));
            if (Is(",")) {
                Next();
                continue;
            }
            break;
        }
        // Read before the blanking below, so that the ';' of a hidden declaration goes with it.
        if (!Expect(";"))
            return;
        if (isStatic || !known)
            return;
        if (hidden) {
            Blank(declStart, pos_);
        } else if (type.type == D3DXPT_SAMPLER) {
            // A generic sampler becomes the kind its texture is.
            D3DXPARAMETER_TYPE textureType = D3DXPT_TEXTURE2D;
            // back() is valid because a known, non-static declaration has just pushed a parameter.
            // Textures are found here even though their HLSL is blanked, but must be declared
            // before the sampler. With textureCUBE Sky and `Texture = <Sky>;` the sampler becomes
            // samplerCUBE; with no match, or a plain `texture`, it becomes sampler2D.
            for (const StateAssignment& s : out->parameters.back().samplerStates)
                if (s.kind == StateAssignment::Texture)
                    for (const Parameter& q : out->parameters)
                        if (q.name == s.parameter)
                            textureType = q.type;
            Replace(tokens_[type.token], textureType == D3DXPT_TEXTURECUBE ? "samplerCUBE"
                                         : textureType == D3DXPT_TEXTURE3D ? "sampler3D"
                                                                           : "sampler2D");
        }
    }

    // A function: its parameter list (uniform ones recorded) and body pass through.
    void Function(EffectSource* out) {
        ::Platform::D3DX::Fx::Function f;
        // Entered with the name as the current token and the '(' behind it.
        f.name = Next().text;
        int depth = 0;
        bool uniform = false;
        // The latest word of the current parameter. As the name follows the type, it holds the
        // name when ',' or ')' comes: `uniform int Bones)` sets it to int, then to Bones, and
        // records Bones.
        std::string last;
        do {
            const Token& t = Peek();
            if (t.kind == Token::End) {
                Fail(t, "')' expected");
                return;
            }
            if (Is("("))
                ++depth;
            else if (Is(")") || (Is(",") && depth == 1)) {
                if (depth == 1 && uniform && !last.empty())
                    f.uniforms.push_back(last);
                uniform = false;
                last.clear();
                if (Is(")"))
                    --depth;
            } else if (depth == 1 && Is(":")) {
                // the name was the word before the semantic
                Next();
                // Steps over the ':' and the semantic, so that `p : POSITION` leaves p in `last`.
                Next();
                continue;
            } else if (t.kind == Token::Word && depth == 1) {
                if (t.text == "uniform")
                    uniform = true;
                else
                    last = t.text;
            }
            Next();
        } while (ok_ && depth > 0);
        // The semantic of the return value, as in `: COLOR`.
        while (Is(":")) {
            Next();
            Next();
        }
        // A prototype ends here and is not recorded; the definition with a body is.
        if (Is(";")) {
            Next();
            return;
        }
        if (!Is("{")) {
            Fail(Peek(), "'{' expected");
            return;
        }
        // The body is checked just for balanced braces; its contents are left to the shader
        // compiler.
        if (!SkipGroup("{", "}"))
            return;
        out->functions.push_back(std::move(f));
    }

    // A pending replacement of [begin, end) in hlsl_. The offsets stay right during parsing
    // because blanking does not change the length.
    struct Edit {
        size_t begin, end;
        std::string text;
    };

public:
    // Rewrites longer than their token (a generic sampler's new name).
    void ApplyRewrites() {
        // Working from the back keeps the remaining offsets valid: with edits at 10 and 50,
        // lengthening the one at 50 does not move the text at 10.
        std::sort(rewrites_.begin(), rewrites_.end(),
                  [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
        for (const Edit& e : rewrites_)
            hlsl_.replace(e.begin, e.end - e.begin, e.text);
        rewrites_.clear();
    }
    // Moves the text out, so it can be taken once, after ApplyRewrites.
    std::string TakeHlsl() { return std::move(hlsl_); }
    bool Ok() const { return ok_; }
    // An empty text succeeds and leaves `out` unchanged. On false, `out` may hold the declarations
    // read before the error.
    bool Parse(EffectSource* out) {
        while (ok_ && Peek().kind != Token::End)
            TopLevel(out);
        return ok_;
    }

private:
    const std::string& text_;
    std::string* errors_;
    std::vector<std::string> files_;
    std::vector<Token> tokens_;
    // Index of the current token; saving and restoring it is how the parser backtracks.
    size_t pos_ = 0;
    bool ok_ = true;
    std::string hlsl_;
    std::vector<Edit> rewrites_;
};

} // namespace

// Parses into a local EffectSource, so `*out` is untouched on failure. Messages are appended to
// `*errors`, and what was there stays.
bool ParseEffect(const std::string& text, const std::string& fileName, EffectSource* out,
                 std::string* errors) {
    Reader reader(text, fileName, errors);
    EffectSource source;
    if (!reader.Parse(&source))
        return false;
    reader.ApplyRewrites();
    source.hlsl = reader.TakeHlsl();
    *out = std::move(source);
    return true;
}

} // namespace Platform::D3DX::Fx
