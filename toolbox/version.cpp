// The library's own version, for programs that check what they loaded.
#include <zuzuviz/toolbox.h>
#include <zuzuviz/version.h>

extern "C" ZUZUVIZ_TOOLBOX_API int zuzuviz_version(void) { return ZUZUVIZ_VERSION; }
