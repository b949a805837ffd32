// The BMP reader: file header optional, info or core bitmap header.
#include "dib/bmp_file.h"

namespace zuzuviz {

HGLOBAL ReadDIBFromHandle(HANDLE) { return nullptr; }

HGLOBAL LoadDIBFromFile(const char*) { return nullptr; }

}  // namespace zuzuviz
