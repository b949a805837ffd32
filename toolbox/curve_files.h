// Curve files: the JSON form and the 1D .cube form, each a writer to text
// and a reader from text that names the line of the first fault.
#ifndef ZUZUVIZ_TOOLBOX_CURVE_FILES_H
#define ZUZUVIZ_TOOLBOX_CURVE_FILES_H

#include <zuzuviz/toolbox.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zuzuviz::toolbox_impl {

// What went wrong where, on the way to a zuzuviz_file_error.
struct FileFault {
    std::int32_t line = 0;
    std::string message;
};

std::string CurvesToJson(const zuzuviz_curves& curves);
std::string CurvesToCube(const zuzuviz_curves& curves);

// Null with `fault` set when the text is not a valid curve file.
std::unique_ptr<zuzuviz_curves> CurvesFromJson(std::string_view text, FileFault* fault);
std::unique_ptr<zuzuviz_curves> CurvesFromCube(std::string_view text, FileFault* fault);

// Points read off a table: the last input still at the first value, the
// first input already at the last value.
void PointsFromTable(const zuzuviz_curves& curves, int table, std::int32_t* black, std::int32_t* white);

// Text for numbers that reads back to the same double, whatever the locale.
std::string NumberText(double value);

}  // namespace zuzuviz::toolbox_impl

#endif
