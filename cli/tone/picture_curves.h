// The toolbox's curves on the tool's pictures: counting a picture and
// building its curves (files.h tells when they stretch nothing), applying
// curves (a grey picture given unequal curves becomes a colour one), and
// counting the samples curves would change.
#ifndef ZUZUVIZ_CLI_TONE_PICTURE_CURVES_H
#define ZUZUVIZ_CLI_TONE_PICTURE_CURVES_H

#include <cstdint>
#include <optional>
#include <string>

#include "cli/batch/operation.h"
#include "cli/batch/working_area.h"
#include "cli/tone/toolbox_picture.h"
#include "codecs/picture.h"
#include "files/messages.h"

namespace zuzuviz::cli {

struct Analysis {
    toolbox::Histogram histogram;  // the pixels the options let count
    toolbox::Curves curves;
};

// Counts the picture under `options` and builds the curves they give.
std::optional<files::ToolError> AnalysePicture(const codecs::Picture& picture, const zuzuviz_options& options,
                                               Analysis& analysis);

// Curves from a histogram under `options`.
std::optional<files::ToolError> CurvesOfHistogram(const zuzuviz_histogram& histogram, const zuzuviz_options& options,
                                                  toolbox::Curves& curves);

// Rewrites the picture's colour samples through the curves on
// context.threads threads.  A grey picture given curves that differ from
// channel to channel is made colour first.  Curves of the other depth are
// refused, naming them `curvesName`.
std::optional<files::ToolError> ApplyCurves(codecs::Picture& picture, const zuzuviz_curves& curves,
                                            const JobContext& context, const std::string& curvesName = "");

// ApplyCurves as an operation's result.
OperationResult CurvesApplied(codecs::Picture& picture, const zuzuviz_curves& curves, const JobContext& context,
                              const std::string& curvesName = "");

// Saves the curves as JSON or .cube by the name's ending, whole or not at
// all; an existing file is replaced only when `mayReplace`.
std::optional<files::ToolError> SaveCurveFile(const zuzuviz_curves& curves, const std::string& path, bool mayReplace);

struct SampleChanges {
    std::uint64_t changed = 0;
    std::uint64_t samples = 0;  // colour samples of the picture as it would be written
};

// How many colour samples ApplyCurves would change: from a histogram of
// the whole picture and the tables, or, for luminance curves, which mix
// channels, by applying them to a copy.
std::optional<files::ToolError> CountChanges(const codecs::Picture& picture, const zuzuviz_curves& curves,
                                             const JobContext& context, SampleChanges& changes,
                                             const std::string& curvesName = "");

}  // namespace zuzuviz::cli

#endif
