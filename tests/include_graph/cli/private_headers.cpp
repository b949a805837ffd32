#include <CLI/CLI.hpp>
#include "codecs/picture.h"
#include "codecs/bmp_rle.h"
#include "platform/posix/win32_types.h"
