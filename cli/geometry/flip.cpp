// zuzuviz flip: mirror pictures top to bottom.
#include "cli/command_table.h"
#include "cli/geometry/geometry.h"
#include "cli/geometry/plain_command.h"

namespace zuzuviz::cli {

std::unique_ptr<Command> MakeFlipCommand() {
    return MakePlainCommand("flip", "mirror pictures top to bottom: the top row becomes the bottom one (see flop)",
                            "  zuzuviz flip scan.bmp -o scan-flipped.bmp", FlipPicture);
}

}  // namespace zuzuviz::cli
