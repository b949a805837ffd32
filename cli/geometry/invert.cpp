// zuzuviz invert: the negative of pictures.
#include "cli/command_table.h"
#include "cli/geometry/geometry.h"
#include "cli/geometry/plain_command.h"

namespace zuzuviz::cli {

std::unique_ptr<Command> MakeInvertCommand() {
    return MakePlainCommand("invert", "turn pictures into their negative",
                            "  zuzuviz invert negative.png -o positive.png", InvertPicture);
}

}  // namespace zuzuviz::cli
