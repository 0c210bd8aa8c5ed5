#include "Common/TimeChangeList.h"
#include <algorithm>

TimeChangeList::~TimeChangeList() {
    if (!members_.empty()) GetCOREInterface()->UnRegisterTimeChangeCallback(this);
}

void TimeChangeList::Add(void* member) {
    if (!member || Contains(member)) return;
    if (members_.empty()) GetCOREInterface()->RegisterTimeChangeCallback(this);
    members_.push_back(member);
}

void TimeChangeList::Remove(void* member) {
    auto it = std::find(members_.begin(), members_.end(), member);
    if (it == members_.end()) return;
    members_.erase(it);
    if (members_.empty()) GetCOREInterface()->UnRegisterTimeChangeCallback(this);
}

bool TimeChangeList::Contains(void* member) const {
    return std::find(members_.begin(), members_.end(), member) != members_.end();
}

void TimeChangeList::TimeChanged(TimeValue t) {
    // A member's update may close an editor and so leave the list.
    const std::vector<void*> members = members_;
    for (void* m : members)
        if (Contains(m)) Follow(m, t);
}
