#pragma once
// The editors' process-wide list of objects whose editor is open. The list
// is registered with the host as a time-change callback exactly while it is
// not empty; each time change calls Follow(t) for every member, so that open
// editors follow the time slider.
#include <vector>
#include "host/Core.h"

class TimeChangeList : public TimeChangeCallback {
public:
    TimeChangeList() = default;
    TimeChangeList(const TimeChangeList&) = delete;
    TimeChangeList& operator=(const TimeChangeList&) = delete;
    ~TimeChangeList() override;

    // Adding a member twice keeps one entry.
    void Add(void* member);
    void Remove(void* member);
    bool Contains(void* member) const;
    bool Empty() const { return members_.empty(); }

    void TimeChanged(TimeValue t) override;

protected:
    // What a member does when the host's time changes.
    virtual void Follow(void* member, TimeValue t) = 0;

private:
    std::vector<void*> members_;
};
