// The server object base without a server: factory, identity, copy rules and the attribute
// store with its hashed lookup hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <typeinfo>

#include "FaultHooks.h"
#include "MessageText.h"
#include "ObjectItems.h"
#include "WinSock.h"
#include "XnAuxSheet.h"
#include "XnDocument.h"
#include "XnIVD.h"
#include "XnIVJ.h"
#include "XnJob.h"
#include "XnMedium.h"
#include "XnObject.h"
#include "XnPrinter.h"
#include "XnQueue.h"
#include "XnResContext.h"
#include "XnServer.h"
#include "XnTransform.h"

// Each class is made once by its name and once by its OID; the object made must be of exactly that
// type and report that OID as its class.
TEST(XnObjectFactory, MakesEveryClassByNameAndByOid)
{
    struct Row {
        const char* name;
        const char* oid;
        const std::type_info& type;
    };
    const Row rows[] = {
        {"id-oc-job", "1.0.10175.1.3.1", typeid(XnJob)},
        {"id-oc-printer", "1.0.10175.1.3.2", typeid(XnPrinter)},
        {"id-oc-queue", "1.2.840.113554.1.1.3.51", typeid(XnQueue)},
        {"id-oc-server", "1.0.10175.1.3.3", typeid(XnServer)},
        {"id-oc-document", "1.0.10175.1.3.15", typeid(XnDocument)},
        {"id-oc-auxiliary-sheet", "1.0.10175.1.3.10", typeid(XnAuxSheet)},
        {"id-oc-resource-context", "1.0.10175.1.3.19", typeid(XnResContext)},
        {"id-oc-initial-value-job", "1.0.10175.1.3.17", typeid(XnIVJ)},
        {"id-oc-initial-value-document", "1.0.10175.1.3.18", typeid(XnIVD)},
        {"id-oc-medium", "1.0.10175.1.3.4", typeid(XnMedium)},
        {"id-oc-transform", "1.3.57.0.4.1.3.101", typeid(XnTransform)},
    };
    for (const Row& row : rows) {
        for (const char* key : {row.name, row.oid}) {
            // createObject returns a new object on the heap, and unique_ptr deletes it.
            std::unique_ptr<XnObject> o(XnObject::createObject(Str(key)));
            ASSERT_NE(o, nullptr) << key;
            EXPECT_EQ(typeid(*o), row.type) << key;
            EXPECT_STREQ(o->getObjectClasss().ptr(), row.oid) << key;
        }
    }
}

TEST(XnObjectFactory, UnknownOrMiscasedNamesGiveNull)
{
    // The lookup is exact: a change of case, a trailing space, a shortened OID and an OID one
    // level below a class all give null.
    for (const char* key : {"ID-OC-JOB", "", "id-oc-job ", "1.0.10175.1.3", "1.0.10175.1.3.1.0"})
        EXPECT_EQ(XnObject::createObject(Str(key)), nullptr) << key;
}

TEST(XnObjectIdentity, EqualityComparesObjectNamesOnly)
{
    XnPrinter p;
    XnQueue q;
    p.setObjectName(Str("same"));
    q.setObjectName(Str("same"));
    p.setUniqueAttribute(attr("a", {"1"}));
    // Objects of different classes, and an attribute held by only one of them, still compare
    // equal; == returns 1 or 0.
    EXPECT_EQ(p == q, 1);
    q.setObjectName(Str("other"));
    EXPECT_EQ(p == q, 0);
}

TEST(XnObjectIdentity, AccessPermissionsAddTheTwoLowBits)
{
    XnObject o;
    long permissions = 4;
    Str message("kept");
    // The incoming value 4 comes out as 7, with bits 1 and 2 set on top; the result is 0 and the
    // message is left as it was.
    EXPECT_EQ(o.getAccessPermissions(Str("s1"), permissions, message), 0);
    EXPECT_EQ(permissions, 7);
    EXPECT_STREQ(message.ptr(), "kept");
}

TEST(XnObjectIdentity, AclNameNamesTheServer)
{
    XnMedium m;
    Str name;
    m.getAclName(Str("s1"), name);
    // The binding name passed in takes its place in the fixed path.
    EXPECT_STREQ(name.ptr(), "/.:/subsys/xn/servers/srvr_objs/s1/other/misc_object");
}

TEST(XnObjectCopy, AssignmentCopiesIdentityAndAttributesButNotLocaleOrPending)
{
    XnPrinter source;
    source.setObjectName(Str("p1"));
    source.setBindingName(Str("s1"));
    source.setUserName(Str("u@h"));
    source.setGateway(1);
    source.setUniqueAttribute(attr("a", {"1"}));
    source.setUniqueAttribute(attr("b", {"2"}));

    XnPrinter target;
    // An object built with a locale keeps that locale when it is assigned to.
    XnObject localized("1.0.10175.1.3.2", Str("de_DE"));
    target.setUniqueAttribute(attr("old", {"x"}));
    localized = source;
    // Assignment copies the names, the gateway flag and the attributes, replacing those the target
    // held ("old" is gone), but not the locale.
    target = source;

    EXPECT_STREQ(target.getObjectName().ptr(), "p1");
    EXPECT_STREQ(target.getBindingName().ptr(), "s1");
    EXPECT_STREQ(target.getUserName().ptr(), "u@h");
    EXPECT_EQ(target.isGateway(), 1);
    EXPECT_EQ(target.getNumAttributes(), 2);
    EXPECT_EQ(firstValue(target, "b"), "2");
    EXPECT_EQ(firstValue(target, "old"), "<missing>");
    EXPECT_STREQ(localized.getLocale().ptr(), "de_DE");

    // Copy construction leaves the locale empty, while a default-built printer has en_US.
    XnPrinter copied(source);
    EXPECT_STREQ(copied.getLocale().ptr(), "");
    EXPECT_STREQ(XnPrinter().getLocale().ptr(), "en_US");
    EXPECT_EQ(firstValue(copied, "a"), "1");
}

TEST(XnObjectCopy, SelfAssignmentKeepsTheAttributes)
{
    XnServer s;
    s.setUniqueAttribute(attr("a", {"1"}));
    s.setUniqueAttribute(attr("b", {"2"}));
    XnServer& alias = s;
    // Self-assignment is tried through the derived operator and through the base operator; both
    // must keep the two attributes.
    s = alias;
    static_cast<XnObject&>(s) = static_cast<XnObject&>(alias);
    EXPECT_EQ(s.getNumAttributes(), 2);
    EXPECT_EQ(firstValue(s, "a"), "1");
}

TEST(XnObjectCopy, CopiedAttributesStayFoundAfterMoreAreAdded)
{
    // n19 and n151 share a bucket; a copy must not point the bucket past the copied one.
    XnObject source;
    source.setUniqueAttribute(attr("n19", {"first"}));
    XnObject copy(source);
    // The copy adds n151 into the bucket of n19. It must then still find n19 and replace it in
    // place, giving two attributes, not three.
    copy.setUniqueAttribute(attr("n151", {"second"}));
    EXPECT_EQ(firstValue(copy, "n19"), "first");
    copy.setUniqueAttribute(attr("n19", {"again"}));
    EXPECT_EQ(copy.getNumAttributes(), 2);
    EXPECT_EQ(firstValue(copy, "n19"), "again");
}

TEST(XnObjectStore, HashIsTheElfHashOfSignedBytes)
{
    const struct {
        const char* name;
        unsigned long bucket;
    } rows[] = {
        {"", 0},
        {"abc", 99},
        {"1.0.10175.1.3.1.1", 89},
        {"1.0.10175.1.3.0.5", 49},
        {"\xe9", 25},
        {"n19", 1},
        {"n151", 1},
        {"n219", 1},
        {"n152", 2},
    };
    for (const auto& row : rows) {
        char buffer[32];
        // Copied into a buffer because oid_hash takes a non-const char*. The buckets of n19, n151
        // and n219 (all 1) and of n152 (2) are the ones the later store tests rely on; the byte
        // above 0x7F checks that bytes are read as signed.
        std::snprintf(buffer, sizeof buffer, "%s", row.name);
        EXPECT_EQ(XnObject::oid_hash(buffer), row.bucket) << row.name;
    }
}

TEST(XnObjectStore, SetReplacesByNameAndKeepsOrder)
{
    XnObject o;
    EXPECT_EQ(o.setUniqueAttribute(attr("a", {"1"})), 0);
    EXPECT_EQ(o.setUniqueAttribute(attr("b", {"2"})), 0);
    // Setting an existing name replaces it where it stands: a stays first with the value 3, and
    // the count stays 2.
    EXPECT_EQ(o.setUniqueAttribute(attr("a", {"3"})), 0);
    ASSERT_EQ(o.getNumAttributes(), 2);
    AttributeString nth;
    ASSERT_EQ(o.getNthAttribute(1, nth), 0);
    EXPECT_STREQ(nth.getName().ptr(), "a");
    EXPECT_EQ(firstValue(o, "a"), "3");
    // Indices run from 1 to the count; 0 and 3 give 69.
    EXPECT_EQ(o.getNthAttribute(0, nth), 69);
    EXPECT_EQ(o.getNthAttribute(3, nth), 69);

    AttributeString untouched = attr("keep", {"v"});
    // Names are matched with case: "A" is not found, 33 comes back and the output is left alone.
    EXPECT_EQ(o.getAttribute(Str("A"), untouched), 33);
    EXPECT_STREQ(untouched.getName().ptr(), "keep");
}

TEST(XnObjectStore, DeletingNeverHidesAnAttributeOfTheSameBucket)
{
    XnObject o;
    // n19, n151 and n219 share bucket 1. Deleting the first must leave the others findable, and
    // setting n151 again must replace it, not add a second copy.
    o.setUniqueAttribute(attr("n19", {"A"}));
    o.setUniqueAttribute(attr("n151", {"B"}));
    EXPECT_EQ(o.deleteAttribute(Str("n19")), 1);
    EXPECT_EQ(firstValue(o, "n151"), "B");

    o.setUniqueAttribute(attr("n219", {"C"}));
    EXPECT_EQ(firstValue(o, "n151"), "B");
    EXPECT_EQ(firstValue(o, "n219"), "C");
    o.setUniqueAttribute(attr("n151", {"B2"}));
    EXPECT_EQ(o.getNumAttributes(), 2);
    EXPECT_EQ(firstValue(o, "n151"), "B2");
    EXPECT_EQ(o.deleteAttribute(Str("n19")), 0);
}

TEST(XnObjectStore, DeletingMovesOtherBucketsHintsDown)
{
    XnObject o;
    // n152 lies in bucket 2 at index 2. After n19 is deleted it sits at index 1, and a count of 1
    // after setting it again shows that it was found there.
    o.setUniqueAttribute(attr("n19", {"X"}));
    o.setUniqueAttribute(attr("n152", {"Y"}));
    EXPECT_EQ(o.deleteAttribute(Str("n19")), 1);
    o.setUniqueAttribute(attr("n152", {"Y2"}));
    EXPECT_EQ(o.getNumAttributes(), 1);
    EXPECT_EQ(firstValue(o, "n152"), "Y2");
}

TEST(XnObjectStore, ManyAttributesStayReachableThroughDeletions)
{
    XnObject o;
    // Every third of the 300 names is removed, 100 in all, and the other 200 must still be found
    // by name.
    for (int i = 0; i < 300; ++i) {
        std::string name = "n" + std::to_string(i);
        o.setUniqueAttribute(attr(name.c_str(), {name.c_str()}));
    }
    for (int i = 0; i < 300; i += 3) {
        std::string name = "n" + std::to_string(i);
        EXPECT_EQ(o.deleteAttribute(Str(name.c_str())), 1);
    }
    for (int i = 0; i < 300; ++i) {
        std::string name = "n" + std::to_string(i);
        EXPECT_EQ(firstValue(o, name.c_str()), i % 3 ? name : "<missing>");
    }
    EXPECT_EQ(o.getNumAttributes(), 200);
}

namespace
{

// The store with its hints in view.
class HintedObject : public XnObject
{
public:
    using XnObject::takeContents;
    // Each bucket's hint is the first index of the bucket's attributes, or -1 when it holds
    // none; empty when that holds, else what differs.
    std::string hintFaults() const
    {
        // Scanning from the last index down leaves the lowest index of each bucket: with
        // attributes of bucket 1 at indices 3 and 5, first[1] ends as 3.
        std::vector<int> first(HINT_BUCKETS, -1);
        for (int i = getNumAttributes(); i >= 1; --i) {
            AttributeString a;
            getNthAttribute(i, a);
            first[oid_hash(const_cast<char*>(a.getName().ptr()))] = i;
        }
        std::string faults;
        for (int k = 0; k < HINT_BUCKETS; ++k)
            if (hints[k] != first[k])
                faults += " bucket " + std::to_string(k) + ": hint " + std::to_string(hints[k]) +
                          ", first " + std::to_string(first[k]) + ";";
        return faults;
    }
};

// Store order as "name=value" texts.
std::vector<std::string> stored(const XnObject& o)
{
    std::vector<std::string> out;
    // Indices run from 1, and only the first value of each attribute is listed.
    for (int i = 1; i <= o.getNumAttributes(); ++i) {
        AttributeString a;
        EXPECT_EQ(o.getNthAttribute(i, a), 0);
        Str v;
        a.getNthValue(1, v);
        out.push_back(std::string(a.getName().ptr()) + "=" + v.ptr());
    }
    return out;
}

} // namespace

TEST(XnObjectStore, LargeStoresFollowTheSameRulesAsSmallOnes)
{
    // Random adds, replacements and removals against a plain ordered list, through stores
    // small and large, growing and shrinking again, with every lookup and hint checked as it
    // goes.
    HintedObject o;
    // The model keeps the order the store must have: a replaced name stays in place, a new one
    // goes to the end and a removed one is erased.
    std::vector<std::pair<std::string, std::string>> model;
    unsigned seed = 12345;
    // A linear congruential generator with a fixed seed, so every run takes the same steps; bits 8
    // to 31 of the state are used.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    auto check = [&](int step) {
        std::vector<std::string> expected;
        for (const auto& [name, value] : model)
            expected.push_back(name + "=" + value);
        ASSERT_EQ(stored(o), expected) << "step " << step;
        for (int i = 0; i < 400; ++i) {
            const std::string name = "1.3.57." + std::to_string(i);
            std::string want = "<missing>";
            for (const auto& [n, v] : model)
                if (n == name)
                    want = v;
            ASSERT_EQ(firstValue(o, name.c_str()), want) << "step " << step << " " << name;
        }
        ASSERT_EQ(o.hintFaults(), "") << "step " << step;
    };
    for (int step = 1; step <= 3000; ++step) {
        // Mostly adds while the first third runs, mostly removals in the second, both in the
        // last, so that the store passes any size threshold both ways.
        const int phase = (step - 1) / 1000;
        const unsigned roll = next() % 100;
        const std::string name = "1.3.57." + std::to_string(next() % 400);
        // The chance of a removal is 10, 85 and 45 in 100 in the three phases of a thousand steps
        // each.
        const bool remove = phase == 0 ? roll < 10 : phase == 1 ? roll < 85 : roll < 45;
        auto held = std::find_if(model.begin(), model.end(),
                                 [&](const auto& entry) { return entry.first == name; });
        if (remove) {
            // Deleting returns 1 when the name was stored and 0 otherwise.
            ASSERT_EQ(o.deleteAttribute(Str(name.c_str())), held == model.end() ? 0 : 1);
            if (held != model.end())
                model.erase(held);
        } else {
            const std::string value = "v" + std::to_string(step);
            ASSERT_EQ(o.setUniqueAttribute(attr(name.c_str(), {value.c_str()})), 0);
            if (held != model.end())
                held->second = value; // replaced where it stands
            else
                model.emplace_back(name, value);
        }
        // Each of the first 39 steps is checked, then every 50th step.
        if (step % 50 == 0 || step < 40)
            check(step);
    }
    check(3000);

    // Copies and hand-overs of a large store keep its order, lookups and hints.
    for (int i = 0; i < 300; ++i) {
        // Names 0 to 299 are set to "c": stored ones are replaced in place and the others
        // appended, so the store is large before it is copied.
        const std::string name = "1.3.57." + std::to_string(i);
        o.setUniqueAttribute(attr(name.c_str(), {"c"}));
    }
    const std::vector<std::string> all = stored(o);
    HintedObject copy;
    // Assignment through the base reference copies the whole store.
    static_cast<XnObject&>(copy) = o;
    EXPECT_EQ(stored(copy), all);
    EXPECT_EQ(copy.hintFaults(), "");
    HintedObject taken;
    // takeContents moves the store: taken gets every attribute in order, and copy is left empty
    // with every hint at -1.
    taken.takeContents(copy);
    EXPECT_EQ(stored(taken), all);
    EXPECT_EQ(taken.hintFaults(), "");
    EXPECT_EQ(copy.getNumAttributes(), 0);
    EXPECT_EQ(copy.hintFaults(), "");
    for (int i = 0; i < 300; ++i) {
        const std::string name = "1.3.57." + std::to_string(i);
        EXPECT_EQ(firstValue(taken, name.c_str()), "c") << name;
        EXPECT_EQ(firstValue(copy, name.c_str()), "<missing>") << name;
    }
    // The emptied store takes new attributes as a new one does.
    copy.setUniqueAttribute(attr("1.3.57.7", {"n"}));
    EXPECT_EQ(stored(copy), std::vector<std::string>{"1.3.57.7=n"});
    EXPECT_EQ(copy.hintFaults(), "");
    // clearAttributes also resets every hint.
    taken.clearAttributes();
    EXPECT_EQ(firstValue(taken, "1.3.57.7"), "<missing>");
    EXPECT_EQ(taken.hintFaults(), "");
}

TEST(XnObjectStore, RequestedAttributesReplaceTheStore)
{
    XnObject o;
    for (int i = 0; i < 30; ++i) {
        std::string name = "a" + std::to_string(i);
        o.setUniqueAttribute(attr(name.c_str(), {"v"}));
    }
    // The requested names replace all 30 stored attributes; the repeated x becomes a single
    // attribute, and each one comes with no values.
    EXPECT_EQ(o.appendRequestedAttributes(attr("list", {"x", "y", "x"})), 0);
    ASSERT_EQ(o.getNumAttributes(), 2);
    for (const char* name : {"x", "y"}) {
        AttributeString a;
        ASSERT_EQ(o.getAttribute(Str(name), a), 0) << name;
        EXPECT_EQ(a.getNumValues(), 0);
    }
}

TEST(XnObjectStore, ALongRequestedListGivesEachNameOnceInItsOrder)
{
    XnObject o;
    AttributeString names = attr("list");
    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i) {
        const std::string name = "1.0.10175.1.3.1." + std::to_string(i);
        names.push(Str(name.c_str()));
        expected.push_back(name + "=");
        // Every seventh name is followed by a repeat of the first name, 72 repeats in all, and
        // none of them adds an attribute.
        if (i % 7 == 0)
            names.push(Str("1.0.10175.1.3.1.0")); // repeated: still one attribute
    }
    ASSERT_EQ(o.appendRequestedAttributes(names), 0);
    EXPECT_EQ(stored(o), expected);
    // createAttribute on a requested name fills its slot, so the count stays at 500.
    ASSERT_EQ(o.createAttribute(Str("1.0.10175.1.3.1.250 = filled")), 0);
    EXPECT_EQ(o.getNumAttributes(), 500);
    EXPECT_EQ(firstValue(o, "1.0.10175.1.3.1.250"), "filled");
    EXPECT_EQ(firstValue(o, "1.0.10175.1.3.1.500"), "<missing>");
}

TEST(XnObjectStore, CreateAttributeParsesTextOrLeavesTheStore)
{
    XnObject o;
    // The quoted "a b" is one value and c is another, two in all.
    EXPECT_EQ(o.createAttribute(Str("name = \"a b\" c")), 0);
    AttributeString a;
    ASSERT_EQ(o.getAttribute(Str("name"), a), 0);
    EXPECT_EQ(a.getNumValues(), 2);
    // Empty text is refused, and the store keeps its one attribute.
    EXPECT_NE(o.createAttribute(Str("")), 0);
    EXPECT_EQ(o.getNumAttributes(), 1);
    o.clearAttributes();
    EXPECT_EQ(o.getNumAttributes(), 0);
    EXPECT_EQ(firstValue(o, "name"), "<missing>");
}

TEST(XnObjectIdentity, WithoutALocalHostNameNothingIsSent)
{
    // No user name, no process-wide host name, and the machine's own name cannot be looked up
    // (the look-up tries twice).
    XnObject::setLocalHostName(Str(""));
    // The hook makes the next two host look-ups fail with WSAHOST_NOT_FOUND.
    PlatformFailNext("winsock.lookup", WSAHOST_NOT_FOUND, 2);
    XnPrinter p;
    p.setObjectName(Str("p1"));
    p.appendAttributesString(Str("a = 1"));
    Str message;
    // Enable fails with 449; the user name stays empty, and the message is the client text for
    // 449.
    EXPECT_EQ(p.enable(message), 449);
    // Failures are cleared for the tests that follow.
    PlatformClearFailures();
    EXPECT_STREQ(p.getUserName().ptr(), "");
    Str expected;
    getClientMessageText(449, expected);
    EXPECT_STREQ(message.ptr(), expected.ptr());
}
