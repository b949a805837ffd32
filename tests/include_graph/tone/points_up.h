#include "image/pixel_image.h"
#include <zuzuviz/toolbox.h>
