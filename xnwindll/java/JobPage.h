// The jobs and documents of one page of a job query's reply text as plain records, in the shape
// the library's reader gives its jobs and documents: each starts with the requested attributes,
// empty and in their order (a name asked for twice stands once); an attribute line fills the
// attribute of its name or adds one behind the others, and a later line of a name replaces the
// earlier. For a caller that hands every job on at once and has no use for library objects:
// the page's names and values are kept in one buffer, not in an object per job and attribute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "AttributeString.h"
#include "Str.h"

class JobPage
{
public:
    // A job's own attributes, or a document's.
    struct Object {
        std::size_t firstAttribute = 0;
        std::size_t attributeCount = 0;
        bool document = false;
    };
    struct Job {
        Object own;
        std::size_t firstDocument = 0;
        std::size_t documentCount = 0;
    };

    // The requested names (the values of requested) that every job and document starts with.
    void setRequested(const AttributeString& requested);
    // Reads one page's text in place of the page before; answers the number of jobs read. A
    // text that does not split lists nothing; a line that cannot be read ends the page, and
    // the job it stands in is lost with it, as the library's reader has it. Throws
    // std::bad_alloc when memory runs out (the page is then to be cleared).
    int read(const Str& text);
    // Forgets the page.
    void clear();

    int jobCount() const { return static_cast<int>(jobs.size()); }
    // Job n (1-based) and document n (1-based) of a job; null outside their range.
    const Job* job(int n) const;
    const Object* document(const Job& job, int n) const;

    // Attribute i (1-based) of an object: its name, its number of values and value v (1-based).
    int attributeCount(const Object& object) const
    {
        return static_cast<int>(object.attributeCount);
    }
    const char* name(const Object& object, int i) const;
    int valueCount(const Object& object, int i) const;
    const char* value(const Object& object, int i, int v) const;
    // The first value of attribute i; empty when there is no such attribute or value.
    const char* firstValue(const Object& object, int i) const;

    // Bytes of page text read, over all the pages so far.
    std::uint64_t textRead() const { return received; }

private:
    struct Attribute {
        std::size_t name = 0; // offset of the name in bytes
        std::size_t nameLength = 0;
        std::size_t firstValue = 0; // index into valueStarts
        std::size_t valueCount = 0;
    };

    std::size_t keep(const char* text, std::size_t length);
    // The slot of name in the object being built, made behind the others when missing.
    Attribute& slotOf(const char* name, std::size_t length);
    void startObject();
    Object finishObject(bool document);
    void fill(const AttributeString& line);
    const Attribute* attributeAt(const Object& object, int i) const;

    std::vector<std::string> requestedNames; // in order, each once
    std::unordered_map<std::string_view, std::size_t> requestedIndex;
    std::vector<Attribute> requestedSlots;   // their empty attributes in this page's bytes
    std::string bytes;                       // the page's names and values, each ended by a NUL
    std::vector<std::size_t> valueStarts;
    std::vector<Attribute> attributes; // the page's objects, one after the other
    std::vector<Object> documents;
    std::vector<Job> jobs;
    // The object being built: its attributes, where the next requested name is looked for
    // first (servers send them in order), and the names it holds besides the requested.
    std::vector<Attribute> building;
    std::size_t nextRequested = 0;
    std::unordered_map<std::string, std::size_t> others;
    AttributeString line; // every line of the page is read into this one
    std::uint64_t received = 0;
};
