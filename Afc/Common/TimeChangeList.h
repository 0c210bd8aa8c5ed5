#pragma once
// The editors' process-wide list of open editors (the curve's and the
// gradient's). The list is registered with the host as a time-change
// callback exactly while it is not empty; each time change calls FollowTime
// on every member, so that open editors follow the time slider.
#include <vector>
#include "host/Core.h"

// An open editor that follows the host's time.
class TimeFollower {
public:
    virtual void FollowTime(TimeValue t) = 0;

protected:
    ~TimeFollower() = default;
};

class TimeChangeList : public TimeChangeCallback {
public:
    TimeChangeList() = default;
    TimeChangeList(const TimeChangeList&) = delete;
    TimeChangeList& operator=(const TimeChangeList&) = delete;
    ~TimeChangeList() override;

    // Adding a member twice keeps one entry.
    void Add(TimeFollower* member);
    void Remove(TimeFollower* member);
    bool Contains(const TimeFollower* member) const;
    bool Empty() const { return members_.empty(); }

    void TimeChanged(TimeValue t) override;

private:
    std::vector<TimeFollower*> members_;
};

// The one list every editor joins while it is open (a static object of the
// module's start-up).
TimeChangeList& TheEditorTimeList();
