// The file system with its archives (first form).
#pragma once

namespace Zelkor {

class ZKFileSystem {};

}  // namespace Zelkor
