// Lets go of a pass's records on a thread of its own. The last reference to 50,000 records
// returns their 27 MB to the system, about 4 ms that would otherwise stand between a
// search's end and the window's rows.
//
// Threads: any. The object is destroyed on the release thread, soon after the call when
// this was its last reference; its destructor must touch nothing of Qt.
#pragma once

#include <memory>

namespace zelk {

void releaseInBackground(std::shared_ptr<const void> held);

}  // namespace zelk
