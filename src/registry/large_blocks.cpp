#include "registry/large_blocks.h"

#include <malloc.h>

namespace zelk {

void returnLargeBlocksWhenFreed() {
    // A fixed threshold also stops glibc from raising it after a large free.
    constexpr int kLargeBlock = 256 << 10;
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
}

}  // namespace zelk
