// A DIBImage that counts the calls the class makes through its own table.
#ifndef ZUZUVIZ_TESTS_SUPPORT_COUNTING_IMAGE_H
#define ZUZUVIZ_TESTS_SUPPORT_COUNTING_IMAGE_H

#include "image/dib_image.h"

namespace zuzuviz::testing {

class CountingImage : public DIBImage {
  public:
    void Free() override {
        ++freeCalls;
        DIBImage::Free();
    }
    int AttachHandle(HGLOBAL handle) override {
        ++attachCalls;
        return DIBImage::AttachHandle(handle);
    }
    int freeCalls = 0;
    int attachCalls = 0;
};

}  // namespace zuzuviz::testing

#endif
