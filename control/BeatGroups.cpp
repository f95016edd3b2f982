// The beat groups of the drawn cycle.

#include "control/OrvexCtrl.h"

void COrvexCtrl::setBeats(short nGroup, short nSize) {
    // Only entries inside the table are written; the display reads no others.
    auto mark = [this](int index, short value) {
        if (index >= 0 && index < kBeatGroupEntries)
            BeatGroupMarks[index] = value;
    };
    mark(nGroup, 1);
    int next = nGroup + 1;
    for (int i = 1; i < nSize; ++i, ++next)
        mark(next, 0);
    mark(next, 1);
}
