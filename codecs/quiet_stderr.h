// Quiets what libraries print on the C stderr stream while a decoder or an
// encoder runs: libjxl traces each failure it meets there, a dozen lines
// for one damaged file, where the tool and the package say one.
#ifndef ZUZUVIZ_CODECS_QUIET_STDERR_H
#define ZUZUVIZ_CODECS_QUIET_STDERR_H

namespace zuzuviz::codecs {

// While any of these lives, in any thread, the C stderr stream writes to
// /dev/null; the last one to end puts the stream back.  std::cerr keeps the
// stream it was made with, so the tool's own messages still go out, as do
// sanitizer reports, which are written to the descriptor.  Not for Windows,
// whose stderr cannot be assigned (the codecs are built for Linux only).
class QuietStderr {
  public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
};

}  // namespace zuzuviz::codecs

#endif
