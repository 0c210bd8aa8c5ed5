/*
 * Holds raw pointers to followers in insertion order. The list registers with the core interface
 * when the first member joins. It unregisters when the last member leaves or when it is destroyed
 * with members left. Each time change calls FollowTime on the members. TheEditorTimeList returns
 * one function-local static list.
 */
#include "Common/TimeChangeList.h"
#include <algorithm>

TimeChangeList::~TimeChangeList() {
    if (!members_.empty()) GetCOREInterface()->UnRegisterTimeChangeCallback(this);
}

void TimeChangeList::Add(TimeFollower* member) {
    // Null and duplicate pointers are ignored, so each follower is called once per change.
    if (!member || Contains(member)) return;
    if (members_.empty()) GetCOREInterface()->RegisterTimeChangeCallback(this);
    members_.push_back(member);
}

void TimeChangeList::Remove(TimeFollower* member) {
    auto it = std::find(members_.begin(), members_.end(), member);
    if (it == members_.end()) return;
    members_.erase(it);
    if (members_.empty()) GetCOREInterface()->UnRegisterTimeChangeCallback(this);
}

bool TimeChangeList::Contains(const TimeFollower* member) const {
    return std::find(members_.begin(), members_.end(), member) != members_.end();
}

void TimeChangeList::TimeChanged(TimeValue t) {
    // A member's update may close an editor and so leave the list.
    const std::vector<TimeFollower*> members = members_;
    // Iterates a copy. The Contains test skips a member that an earlier member's FollowTime
    // removed.
    for (TimeFollower* m : members)
        if (Contains(m)) m->FollowTime(t);
}

TimeChangeList& TheEditorTimeList() {
    static TimeChangeList list;
    return list;
}
