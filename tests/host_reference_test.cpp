/*
 * Tests the reference layer with Node, a target whose slots live in a vector and which logs each
 * notice and its own deletion. Together the tests show these rules: a target goes with its last
 * reference, and replacing a reference releases the old target unless asked not to. Notices climb
 * through dependents until a REF_STOP, loops are refused, and a deleted target or maker clears the
 * other side.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "host/Reference.h"

namespace {
// A target with a fixed number of reference slots that records its notices.
class Node : public ReferenceTarget {
public:
    // With a null log nothing is recorded; slots fixes how many references the node can hold.
    explicit Node(std::vector<std::string>* log = nullptr, std::string name = "", int slots = 2)
        : log_(log), name_(std::move(name)), refs_(size_t(slots), nullptr) {}
    ~Node() override {
        DeleteAllRefsFromMe();
        if (log_) log_->push_back(name_ + " deleted");
    }
    int NumRefs() override { return int(refs_.size()); }
    RefTargetHandle GetReference(int i) override { return refs_[size_t(i)]; }
    void SetReference(int i, RefTargetHandle r) override { refs_[size_t(i)] = r; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage message) override {
        if (log_) log_->push_back(name_ + " got " + std::to_string(message));
        // Returned to the notifier; REF_STOP here keeps the notice from going past this node.
        return answer;
    }
    SClass_ID SuperClassID() override { return sclass; }

    RefResult answer = REF_SUCCEED;
    // Reported as the super class so that notices aimed at one super class can skip this node.
    SClass_ID sclass = REF_MAKER_CLASS_ID;

private:
    std::vector<std::string>* log_;
    std::string name_;
    std::vector<ReferenceTarget*> refs_;
};
} // namespace

TEST(References, TargetGoesWithItsLastReference) {
    std::vector<std::string> log;
    Node a(&log, "a"), b(&log, "b");
    auto* shared = new Node(&log, "shared");
    a.MakeRefByID(FOREVER, 0, shared);
    b.MakeRefByID(FOREVER, 1, shared);
    EXPECT_EQ(shared->NumDependents(), 2);
    // shared is still held by b, so only a's slot is cleared and nothing is deleted.
    a.DeleteReference(0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a.GetReference(0), nullptr);
    // Removing b's reference leaves shared with no dependents, so it is deleted.
    b.DeleteAllRefsFromMe();
    EXPECT_EQ(log, std::vector<std::string>{"shared deleted"});
}

TEST(References, ReplaceReleasesTheOldTarget) {
    std::vector<std::string> log;
    Node owner(&log, "owner");
    owner.MakeRefByID(FOREVER, 0, new Node(&log, "first"));
    auto* second = new Node(&log, "second");
    EXPECT_EQ(owner.ReplaceReference(0, second), REF_SUCCEED);
    EXPECT_EQ(log, std::vector<std::string>{"first deleted"});
    EXPECT_EQ(owner.GetReference(0), second);
    // Keeping the old one alive on request.
    auto* third = new Node(&log, "third");
    // FALSE keeps second alive with no dependents, so the test deletes it itself.
    owner.ReplaceReference(0, third, FALSE);
    EXPECT_EQ(second->NumDependents(), 0);
    delete second;
}

TEST(References, NoticesPropagateUntilStopped) {
    std::vector<std::string> log;
    // top -> middle -> leaf, and side -> leaf.
    auto* leaf = new Node(&log, "leaf");
    auto* middle = new Node(&log, "middle");
    Node top(&log, "top"), side(&log, "side");
    top.MakeRefByID(FOREVER, 0, middle);
    middle->MakeRefByID(FOREVER, 0, leaf);
    side.MakeRefByID(FOREVER, 0, leaf);

    leaf->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    // A notice goes to a dependent and then on to that dependent's own dependents before reaching
    // the next sibling.
    EXPECT_EQ(log, (std::vector<std::string>{"middle got 80", "top got 80", "side got 80"}));

    log.clear();
    middle->answer = REF_STOP;
    leaf->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    // REF_STOP from middle keeps the notice from top, but side, a direct dependent of leaf, still
    // hears it.
    EXPECT_EQ(log, (std::vector<std::string>{"middle got 80", "side got 80"}));

    log.clear();
    middle->answer = REF_SUCCEED;
    // The final FALSE turns off propagation, so only leaf's direct dependents hear it.
    leaf->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, NOTIFY_ALL, FALSE);
    EXPECT_EQ(log, (std::vector<std::string>{"middle got 80", "side got 80"}));

    // Only dependents of the named super class hear it.
    log.clear();
    side.sclass = 0x900;
    leaf->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, 0x900, FALSE);
    EXPECT_EQ(log, std::vector<std::string>{"side got 80"});
}

TEST(References, LoopsAreRefused) {
    // a -> c -> b; b -> a or b -> c would close a loop.
    Node a;
    auto* c = new Node();
    auto* b = new Node();
    EXPECT_EQ(a.MakeRefByID(FOREVER, 0, c), REF_SUCCEED);
    EXPECT_EQ(c->MakeRefByID(FOREVER, 0, b), REF_SUCCEED);
    EXPECT_EQ(b->MakeRefByID(FOREVER, 0, &a), REF_FAIL);
    EXPECT_EQ(b->ReplaceReference(0, c), REF_FAIL);
    // A reference from c to itself is a loop of one and is refused as well.
    EXPECT_EQ(c->MakeRefByID(FOREVER, 1, c), REF_FAIL);
    EXPECT_EQ(b->GetReference(0), nullptr);
}

TEST(References, DeleteMeTellsDependentsAndClearsTheirSlots) {
    std::vector<std::string> log;
    Node owner(&log, "owner");
    auto* node = new Node(&log, "node");
    owner.MakeRefByID(FOREVER, 0, node);
    owner.MakeRefByID(FOREVER, 1, node);
    node->DeleteMe();
    // owner holds node in two slots yet gets a single notice before node is deleted.
    EXPECT_EQ(log, (std::vector<std::string>{"owner got 32", "node deleted"}));
    EXPECT_EQ(owner.GetReference(0), nullptr);
    EXPECT_EQ(owner.GetReference(1), nullptr);
    EXPECT_TRUE(owner.HeldTargets().empty());
}

TEST(References, DestroyedMakerReleasesWhatItStillHolds) {
    std::vector<std::string> log;
    {
        // A maker that forgets DeleteAllRefsFromMe still frees its targets.
        class Careless : public ReferenceTarget {
        public:
            ReferenceTarget* slot = nullptr;
            int NumRefs() override { return 1; }
            RefTargetHandle GetReference(int) override { return slot; }
            void SetReference(int, RefTargetHandle r) override { slot = r; }
        } careless;
        // The slot is child's only reference, so child is deleted when careless leaves scope,
        // without DeleteAllRefsFromMe being called.
        careless.MakeRefByID(FOREVER, 0, new Node(&log, "child"));
    }
    EXPECT_EQ(log, std::vector<std::string>{"child deleted"});
}
