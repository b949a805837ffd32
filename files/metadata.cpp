#include "files/metadata.h"

#include "codecs/exif_metadata.h"
#include "codecs/exif_orientation.h"

namespace zuzuviz::files {

std::optional<ToolError> StandUpright(const codecs::DecodeOptions& options, codecs::Picture& picture) {
    if (picture.info.exif.empty()) return std::nullopt;
    bool turned = false;
    if (!options.keepOrientation && !codecs::TurnUpright(picture, &turned).ok()) {
        return MakeError(Message::OutOfMemory);
    }
    codecs::ExifEdits edits;
    edits.upright = turned;
    edits.dropThumbnail = true;
    codecs::EditExif(picture.info.exif, edits);
    return std::nullopt;
}

}  // namespace zuzuviz::files
