// What a CImageList holds, shared with the list views it is set on.
#pragma once

#include <QIcon>
#include <vector>

#include "platform/controls.h"

namespace zelk {

struct CImageList::Data {
    int cx = 16;
    int cy = 16;
    bool created = false;
    std::vector<QIcon> icons;
};

}  // namespace zelk
