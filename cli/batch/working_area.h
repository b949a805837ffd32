// What one worker of a batch keeps from picture to picture, so that a
// batch pays for its buffers once per worker instead of once per file:
// the picture each input is decoded into (its buffer keeps its capacity),
// a second one for the copies an operation needs, and the bytes of the
// file read and then of the JPEG file written (one block, with room for
// the largest stream, backed only as far as the files reach).
#ifndef ZUZUVIZ_CLI_BATCH_WORKING_AREA_H
#define ZUZUVIZ_CLI_BATCH_WORKING_AREA_H

#include <cstdint>

#include "codecs/byte_buffer.h"
#include "codecs/picture.h"

namespace zuzuviz::cli {

struct WorkingArea {
    codecs::Picture picture;
    codecs::Picture scratch;
    codecs::ByteBuffer fileBytes;
};

// What an operation is given besides its picture.
struct JobContext {
    // Threads for the tone passes on this picture (1 or more): the cores
    // the batch's other workers leave free.
    int threads = 1;
    WorkingArea* area = nullptr;  // null: the operation makes its own copies
};

// The threads each of `workers` workers may give one picture's passes:
// the cores shared out, at least 1 each, at most the toolbox's limit.
int ThreadsPerPicture(std::size_t workers);
// The share of worker `worker` (from 0), so that no core is left idle:
// each worker the cores divided up rounded up, where that oversubscribes
// the cores by at most a quarter, else rounded down with the cores left
// over going one each to the first workers.
int ThreadsPerPicture(std::size_t workers, std::size_t worker);

// Of a worker's `share`, the threads a picture of `pixels` pays for: one a
// megapixel, so that a small picture wakes no thread (waking one costs more
// than its passes) and `-j 1` on a thumbnail starts none.
int ThreadsForPicture(int share, std::uint64_t pixels);

}  // namespace zuzuviz::cli

#endif
