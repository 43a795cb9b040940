/*
 * Builds what the event daemon sends for one object change. describe chooses the event identifier
 * and a word for what happened, eventTexts puts the texts in their order (identifier, message,
 * inserts, end entry, then attribute texts), and eventFrame packs the texts into one
 * length-prefixed frame. classWords gives the class word of the message, and a class it does not
 * list reads "Object".
 */
#include "ObjectEvent.h"

#include "SimIdentifiers.h"
#include "XnObject.h"
#include "XnPrinter.h"
#include "XnQueue.h"
#include "XnServer.h"

namespace xnsim
{

const char* const EVENT_CREATED = "1.0.10175.1.5.1";
const char* const EVENT_DELETED = "1.0.10175.1.5.2";
const char* const EVENT_STATE_CHANGED = "1.0.10175.1.5.3";
const char* const EVENT_MODIFIED = "1.0.10175.1.5.4";

namespace
{

using namespace ids;

// 0x8000 is both the mark of a continued entry or long frame and the first length that no longer
// fits in 15 bits.
const unsigned CONTINUED = 0x8000;
const std::size_t PIECE = 32767;

struct ClassWord {
    const char* oid;
    const char* word;
};

const ClassWord classWords[] = {
    {JOB, "Job"},
    {XnPrinter::CLASS_OID, "Printer"},
    {XnServer::CLASS_OID, "Server"},
    {XnQueue::CLASS_OID, "Queue"},
};

// What happened: a job's state tells it whichever request changed it; otherwise the request
// tells it. A job is held and released where other objects are paused and resumed.
std::string describe(const ObjectChange& change, const char*& event)
{
    const bool job = change.object.cls == JOB;
    if (change.kind == ObjectChange::Created) {
        event = EVENT_CREATED;
        return "created";
    }
    if (change.kind == ObjectChange::Destroyed) {
        event = EVENT_DELETED;
        return job ? "cancelled" : "deleted";
    }
    event = EVENT_STATE_CHANGED;
    const std::string state = change.object.firstValue(JOB_STATE);
    const std::string was = change.before.firstValue(JOB_STATE);
    // For a job whose state attribute differs, the states alone decide: held to pending reads
    // "released", pre-processing to pending reads "closed", and any other change reads as the new
    // state, e.g. "cancelled". The request code is used only when a job's state is unchanged or
    // the object is not a job.
    if (job && state != was) {
        if (state == "pending" && was == "held")
            return "released";
        if (state == "pending" && was == "pre-processing")
            return "closed";
        return state;
    }
    switch (change.code) {
    case XnObject::XN_DISABLE:
        return "disabled";
    case XnObject::XN_ENABLE:
        return "enabled";
    case XnObject::XN_PAUSE:
        return job ? "held" : "paused";
    case XnObject::XN_RESUME:
        return job ? "released" : "resumed";
    default:
        // Any other request code is reported as a modification under a different event identifier.
        event = EVENT_MODIFIED;
        return "modified";
    }
}

// Writes the high byte first.
void put16(std::string& out, unsigned v)
{
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

} // namespace

std::vector<std::string> eventTexts(const ObjectChange& change)
{
    const ServerObject& object = change.object;
    const char* event = nullptr;
    const std::string word = describe(change, event);
    std::string kind = "Object";
    for (const ClassWord& c : classWords) {
        if (object.cls == c.oid)
            kind = c.word;
    }
    // Jobs are named by their printer, as in list replies.
    const std::string name = object.cls == JOB && !object.container.empty()
                                 ? object.container + ":" + object.name
                                 : object.name;
    std::vector<std::string> texts = {event, kind + " " + name + " " + word + ".", name, word,
                                      INSERTS_END};
    // A destroyed object gets no attribute texts.
    if (change.kind == ObjectChange::Destroyed)
        return texts;
    for (const std::string& attribute : change.changed) {
        // Each changed attribute becomes one "name = values" line with its trailing newline
        // dropped.
        std::string line = ServerObjects::attributeLines(object, {attribute});
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        texts.push_back(line);
    }
    for (const std::string& attribute : change.removed)
        texts.push_back(attribute + "==");
    return texts;
}

std::string eventFrame(const std::vector<std::string>& texts)
{
    std::string body;
    for (const std::string& text : texts) {
        std::size_t at = 0;
        // While 0x8000 or more bytes remain, a 32767-byte piece goes out marked 0x8000. For a
        // 70000-byte text that means pieces at 0 and 32767, then a final entry of length 4466. An
        // empty text still gets an entry of length 0.
        for (; text.size() - at >= CONTINUED; at += PIECE) {
            put16(body, CONTINUED);
            body.append(text, at, PIECE);
        }
        put16(body, static_cast<unsigned>(text.size() - at));
        body.append(text, at, std::string::npos);
    }
    std::string frame(1, '\x01');
    // The frame length counts the type byte and the length field. A 100-byte body gives 103. Past
    // 15 bits the header is 7 bytes, and the length goes as a high and a low 16-bit half after the
    // 0x8000 mark.
    if (body.size() + 3 < CONTINUED) {
        put16(frame, static_cast<unsigned>(body.size() + 3));
    } else {
        const std::size_t length = body.size() + 7;
        put16(frame, CONTINUED);
        put16(frame, static_cast<unsigned>((length >> 16) & 0xFFFF));
        put16(frame, static_cast<unsigned>(length & 0xFFFF));
    }
    return frame + body;
}

} // namespace xnsim
