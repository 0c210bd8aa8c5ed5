#pragma once
// The host's undo record. Begin opens a record, Put adds restore objects,
// Accept closes it under a name, Cancel closes it and undoes what it holds.
#include <memory>
#include <string>
#include <vector>
#include "host/Types.h"

class RestoreObj {
public:
    virtual ~RestoreObj() = default;
    virtual void Restore(int isUndo) = 0;
    virtual void Redo() = 0;
    virtual int Size() { return 1; }
    virtual CStr Description() { return CStr("restore"); }
};

class Hold {
public:
    Hold();
    ~Hold();
    void Begin();
    // Only while a record is open; otherwise the object is deleted at once.
    void Put(RestoreObj* rob);
    void Accept(const char* name);
    void Cancel();
    int Holding() const;
    void Suspend();
    void Resume();
    int IsSuspended() const;

    // Undoes the last accepted record; FALSE when there is none.
    BOOL Undo();
    int NumUndoRecords() const;
    // Name of the last accepted record ("" when none).
    const char* LastAcceptedName() const;
    // Drops every record (a new scene).
    void Reset();

private:
    struct Record {
        std::string name;
        std::vector<std::unique_ptr<RestoreObj>> objects;
    };
    std::vector<Record> done_;
    std::unique_ptr<Record> open_;
    int openDepth_ = 0;
    int suspended_ = 0;
};

extern Hold theHold;
