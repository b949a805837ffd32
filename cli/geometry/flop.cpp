// zuzuviz flop: mirror pictures left to right.
#include "cli/command_table.h"
#include "cli/geometry/geometry.h"
#include "cli/geometry/plain_command.h"

namespace zuzuviz::cli {

std::unique_ptr<Command> MakeFlopCommand() {
    return MakePlainCommand("flop", "mirror pictures left to right: the left edge becomes the right one (see flip)",
                            "  zuzuviz flop selfie.jpg -o mirrored.jpg", FlopPicture);
}

}  // namespace zuzuviz::cli
