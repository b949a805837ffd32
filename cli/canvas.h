// A small drawing surface over an 8-bit RGB Picture, in top-left coordinates:
// rectangles, lines whose colours add up where they cross, text in a
// built-in 5 x 7 font, and pasted pictures.  Everything is clipped.
#ifndef ZUZUVIZ_CLI_CANVAS_H
#define ZUZUVIZ_CLI_CANVAS_H

#include <cstdint>
#include <string>

#include "codecs/picture.h"

namespace zuzuviz::cli {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

class Canvas {
public:
    // Draws into `image`, which Create replaces by a blank picture.
    explicit Canvas(codecs::Picture& image) : image_(image) {}

    bool Create(std::int32_t width, std::int32_t height, Colour background);
    void SetPixel(int x, int y, Colour colour);
    // Adds the colour to what is there, saturating at 255.
    void AddPixel(int x, int y, Colour colour);
    void FillRect(int x, int y, int width, int height, Colour colour);
    void AddLine(int x0, int y0, int x1, int y1, Colour colour);
    // `scale` pixels per font pixel; letters are drawn as capitals.
    void Text(int x, int y, const std::string& text, int scale, Colour colour);
    static int TextWidth(const std::string& text, int scale);
    // Copies an 8-bit RGB picture with its top-left corner at (x, y).
    void Paste(const codecs::Picture& source, int x, int y);

private:
    std::uint8_t* At(int x, int y);

    codecs::Picture& image_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace zuzuviz::cli

#endif
