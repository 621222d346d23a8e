// What the shader compilers read besides the shader text itself: #include
// files through the engine's file layer (library archives included), the
// engine's effect defines as a terminated macro list, and the compiler's
// messages with the shader's own name in place of the in-memory source name.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "D3DX/Shader/D3DX9Shader.h"

namespace Zelkor {

// Opens #include files with ZKFile: first under `folder` (when given), then as
// named. Each opened file's bytes stay valid until Close.
class ZKShaderInclude : public ID3DXInclude {
public:
    explicit ZKShaderInclude(const char* folder = nullptr) : Folder(folder ? folder : "") {}
    virtual ~ZKShaderInclude() = default;
    HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parentData,
                 const void** data, UINT* bytes) override;
    HRESULT Close(const void* data) override;

private:
    std::string Folder;
    std::list<std::string> Opened;
};

// The engine's effect defines followed by the terminating empty macro; the
// names and definitions point into the engine's own list.
std::vector<D3DXMACRO> EngineShaderMacros();

// The compiler's messages (empty without a buffer), each line naming
// `sourceName` where the compiler named its in-memory source.
std::string ShaderErrorText(ID3DXBuffer* errors, const std::string& sourceName);

// Assembles shader text with the engine's defines and include folder. On
// failure the compiler's messages are shown in a box with `caption` and null
// is returned; the caller releases the code buffer it gets.
ID3DXBuffer* AssembleEngineShader(const char* text, long length, const std::string& sourceName,
                                  const char* caption);

} // namespace Zelkor
