// The undo record.
#include "host/Hold.h"

Hold theHold;

Hold::Hold() = default;
Hold::~Hold() = default;

void Hold::Begin() {
    // Nested Begin calls share one record: only the call that finds the depth at zero creates it,
    // and each Begin needs a matching Accept or Cancel.
    if (openDepth_++ == 0) open_ = std::make_unique<Record>();
}

void Hold::Put(RestoreObj* rob) {
    if (!rob) return;
    // From here on Put owns rob: with no open record, or while suspended, it is deleted at once
    // instead of stored.
    if (!open_ || suspended_) {
        delete rob;
        return;
    }
    open_->objects.emplace_back(rob);
}

void Hold::Accept(const char* name) {
    if (openDepth_ == 0) return;
    // Inner Accepts only lower the depth; the outermost one names the record and files it for
    // Undo.
    if (--openDepth_ > 0) return;
    open_->name = name ? name : "";
    done_.push_back(std::move(*open_));
    open_.reset();
}

void Hold::Cancel() {
    if (openDepth_ == 0) return;
    openDepth_ = 0;
    // Restores newest first, undoing the changes in the reverse of the order they were recorded.
    for (auto it = open_->objects.rbegin(); it != open_->objects.rend(); ++it) (*it)->Restore(TRUE);
    open_.reset();
}

int Hold::Holding() const {
    return open_ && !suspended_;
}
void Hold::Suspend() {
    ++suspended_;
}
void Hold::Resume() {
    if (suspended_ > 0) --suspended_;
}
int Hold::IsSuspended() const {
    return suspended_ > 0;
}

BOOL Hold::Undo() {
    if (done_.empty()) return FALSE;
    Record last = std::move(done_.back());
    done_.pop_back();
    for (auto it = last.objects.rbegin(); it != last.objects.rend(); ++it) (*it)->Restore(TRUE);
    return TRUE;
}

int Hold::NumUndoRecords() const {
    return int(done_.size());
}

const char* Hold::LastAcceptedName() const {
    return done_.empty() ? "" : done_.back().name.c_str();
}

void Hold::Reset() {
    done_.clear();
    open_.reset();
    openDepth_ = 0;
}
