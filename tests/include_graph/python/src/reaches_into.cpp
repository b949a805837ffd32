#include "errors.h"
#include "files/files.h"
#include "toolbox/curve_values.h"
#include "cli/tool.h"
