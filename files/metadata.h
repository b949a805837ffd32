// What reading a picture does to its metadata, private to the file layer.
#ifndef ZUZUVIZ_FILES_METADATA_H
#define ZUZUVIZ_FILES_METADATA_H

#include <optional>

#include "codecs/codec_status.h"
#include "codecs/picture.h"
#include "files/messages.h"

namespace zuzuviz::files {

// Turns the picture upright (unless the options keep it as stored) and
// makes its EXIF say so.  The embedded EXIF thumbnail is dropped: every
// command changes the pixels it showed.
std::optional<ToolError> StandUpright(const codecs::DecodeOptions& options, codecs::Picture& picture);

}  // namespace zuzuviz::files

#endif
