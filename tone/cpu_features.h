// What the processor under us can run, asked at the moment of use: the
// answer comes from the compiler's runtime, which reads the processor's
// feature bits once when the module loads, so asking costs a load and a
// test and keeps no state of ours.
#ifndef ZUZUVIZ_TONE_CPU_FEATURES_H
#define ZUZUVIZ_TONE_CPU_FEATURES_H

namespace zuzuviz::detail {

// True when the 64-byte byte permutes of AVX-512 VBMI (with the byte masks
// of AVX-512 BW) can run: the processor has them and the operating system
// saves their registers.
bool HasWideByteLookup();

// True when AVX-512 F can run: sixteen 32-bit lanes and eight of double
// precision for the 16-bit ramp arithmetic.
bool HasWideRampArithmetic();

}  // namespace zuzuviz::detail

#endif
