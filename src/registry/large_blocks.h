// How the process's allocator treats large blocks: the device list's arrays, the copies of
// a search's records and the device book's arrays (some megabytes each at 50,000 devices).
//
// By default glibc serves a freed large block's size from the heap afterwards (its mmap
// threshold rises to it), and what such blocks held stays resident once freed: a search's
// arrays that came and went are then paid for as long as the program runs. Called once at
// a program's start, before its threads, this keeps every block of 256 KiB or more in
// a mapping of its own, given back to the system when it is freed.
#pragma once

namespace zelk {

void returnLargeBlocksWhenFreed();

}  // namespace zelk
