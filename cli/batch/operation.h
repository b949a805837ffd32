// An operation on one picture of a batch: what it is given besides the
// picture (working_area.h) and what it gives back.
#ifndef ZUZUVIZ_CLI_BATCH_OPERATION_H
#define ZUZUVIZ_CLI_BATCH_OPERATION_H

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "cli/batch/working_area.h"
#include "codecs/picture.h"
#include "files/messages.h"

namespace zuzuviz::cli {

struct OperationResult {
    std::optional<files::ToolError> error;
    // The picture was left as it was and is not to be written.
    bool untouched = false;
    // Said on stdout after the file's name, whether written or not.
    std::string note;
};

inline OperationResult Failed(files::ToolError error) {
    OperationResult result;
    result.error = std::move(error);
    return result;
}

using PictureOperation = std::function<OperationResult(codecs::Picture&)>;
// An operation told the threads it may use and given its worker's area.
using ContextOperation = std::function<OperationResult(codecs::Picture&, const JobContext&)>;

}  // namespace zuzuviz::cli

#endif
