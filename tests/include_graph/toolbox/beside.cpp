#include <zuzuviz/toolbox.h>
#include <zuzuviz/zuzuviz.h>
