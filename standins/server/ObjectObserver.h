// Changes of the simulator's object set as others learn of them: what one request created,
// destroyed or changed, taken from the request's journal of the objects it touched.
#pragma once

#include <string>
#include <vector>

#include "ServerObjects.h"

namespace xnsim
{

struct ObjectChange {
    enum Kind { Created, Destroyed, Changed };
    Kind kind = Changed;
    int code = 0;        // request code of the request that made the change
    ServerObject object; // as it is now; as it was for a destroyed object
    ServerObject before; // as it was, for a changed object
    std::string server;  // the server the object belongs to, through its containers
    // Attributes added or given other values, then those removed; for a created object all of
    // its attributes.
    std::vector<std::string> changed;
    std::vector<std::string> removed;
};

class ObjectObserver
{
public:
    virtual ~ObjectObserver() = default;
    virtual void objectChanged(const ObjectChange& change) = 0;
    // Whether anyone hears of changes now; when nobody does, requests keep no journal.
    virtual bool listening() const { return true; }
};

// Tells the set's observer, when it ends, what changed in the set while it lived. Whoever
// changes the set on behalf of a request makes one after taking the set's lock, so that it ends
// before the lock is released and before the reply goes out. While it lives the set keeps the
// request's journal, when the observer listens.
//
// The changes are those of the set before and after, objects matched by class, container and
// name: created and changed ones in the order of the set after, then destroyed ones in the
// order of the set before. A job whose documents changed counts as changed; an object that
// moved to another container is destroyed under its old name and created under its new.
class ObservedChanges
{
public:
    ObservedChanges(ServerObjects& set, int code);
    ~ObservedChanges();
    ObservedChanges(const ObservedChanges&) = delete;
    ObservedChanges& operator=(const ObservedChanges&) = delete;

    std::vector<ObjectChange> changes() const;

private:
    ServerObjects& set;
    int code;
    bool watching;
    ChangeJournal journal;
};

} // namespace xnsim
