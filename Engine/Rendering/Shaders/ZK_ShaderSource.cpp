// Include files, effect defines and compiler messages for the shader classes
// (and the effect loader): see ZK_ShaderSource.h.
#include "Rendering/Shaders/ZK_ShaderSource.h"

#include <string_view>

#include "Core/Base/ZK_Interop.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"

namespace Zelkor {

namespace {

// D3DX names a source given in memory "memory" in its messages.
constexpr std::string_view MemorySourceName = "memory";

// Copies the bytes out before closing, so the text does not depend on the file object. On failure
// the target string is left untouched.
bool ReadWhole(const std::string& name, std::string* text) {
    ZKFile file;
    if (!file.fopen(name.c_str()))
        return false;
    text->assign(reinterpret_cast<const char*>(file.Data), static_cast<std::size_t>(file.Size));
    file.fclose();
    return true;
}

} // namespace

HRESULT ZKShaderInclude::Open(D3DXINCLUDE_TYPE, const char* fileName, const void*,
                              const void** data, UINT* bytes) {
    if (!fileName || !data || !bytes)
        return E_FAIL;
    std::string text;
    // The folder is joined without a separator, so it must end in one itself. The bare name is
    // tried only if the folder is empty or lacks the file.
    const bool found =
        (!Folder.empty() && ReadWhole(Folder + fileName, &text)) || ReadWhole(fileName, &text);
    if (!found)
        return E_FAIL;
    // A list never moves its elements, so pointers handed out for outer includes stay valid while
    // nested ones are opened. In a vector, growth could move a short string's characters.
    Opened.push_back(std::move(text));
    *data = Opened.back().data();
    *bytes = static_cast<UINT>(Opened.back().size());
    return D3D_OK;
}

HRESULT ZKShaderInclude::Close(const void* data) {
    // The data pointer given out by Open is the key; one that is not found gives E_FAIL.
    for (auto it = Opened.begin(); it != Opened.end(); ++it)
        if (it->data() == data) {
            Opened.erase(it);
            return D3D_OK;
        }
    return E_FAIL;
}

std::vector<D3DXMACRO> EngineShaderMacros() {
    std::vector<D3DXMACRO> macros;
    const ZKEffectDefine* defines = ZK.GetEffectDefines();
    for (int i = 0; defines && i < ZK.NumEffectDefines; ++i)
        if (defines[i].Name)
            macros.push_back({defines[i].Name, defines[i].Definition});
    macros.push_back({nullptr, nullptr});
    return macros;
}

std::string ShaderErrorText(ID3DXBuffer* errors, const std::string& sourceName) {
    if (!errors || !errors->GetBufferPointer())
        return {};
    const auto* start = static_cast<const char*>(errors->GetBufferPointer());
    std::string_view text(start, errors->GetBufferSize());
    // The buffer's size can include the terminating zero, which must not end up in the message.
    if (const std::size_t end = text.find('\0'); end != std::string_view::npos)
        text = text.substr(0, end);
    std::string out;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Only the whole word at the start of a line is replaced: with the source name a.vsh,
        // "memory(3): error" becomes "a.vsh(3): error", while "memoryless" stays as it is.
        if (line.substr(0, MemorySourceName.size()) == MemorySourceName &&
            line.size() > MemorySourceName.size() &&
            (line[MemorySourceName.size()] == '(' || line[MemorySourceName.size()] == ':')) {
            out += sourceName;
            line.remove_prefix(MemorySourceName.size());
        }
        out += line;
        if (end == std::string_view::npos)
            break;
        out += '\n';
        text.remove_prefix(end + 1);
    }
    return out;
}

ID3DXBuffer* AssembleEngineShader(const char* text, long length, const std::string& sourceName,
                                  const char* caption) {
    // Include files and the engine's defines reach the shader as they reach
    // effect files.
    const std::vector<D3DXMACRO> macros = EngineShaderMacros();
    ZKShaderInclude include(ZK.EffectFolder);
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    // The length counts the terminating zero, which the assembler must not see: 101 stored
    // characters are passed as 100. It must be at least 1, or the unsigned value would wrap; both
    // shader classes check that first.
    const HRESULT result = D3DXAssembleShader(text, static_cast<UINT>(length - 1), macros.data(),
                                              &include, 0, &code, &errors);
    if (FAILED(result) || !code) {
        ZK.MessageBoxA(ZK.WindowHandle, ShaderErrorText(errors, sourceName).c_str(), caption,
                       MB_SETFOREGROUND | MB_SYSTEMMODAL);
        ReleaseAndClear(errors);
        ReleaseAndClear(code);
        return nullptr;
    }
    ReleaseAndClear(errors);
    // Ownership of the buffer passes to the caller here.
    return code;
}

} // namespace Zelkor
