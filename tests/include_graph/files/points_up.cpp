#include "codecs/picture.h"
#include "cli/exit_status.h"
