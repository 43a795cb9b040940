/*
 * Answers the command-line programs' requests against the shared server objects. handle parses the
 * request text and declines, returning false with nothing sent, any request without a "P" line;
 * otherwise it builds one Reply and always sends it. Help is answered first, then options a
 * command does not take are refused whole, and only then does the command run. Print requests go
 * to print, which locks only around reading and changing objects; every other command runs inside
 * one lock hold through a short-lived Commands object that appends results to reply.out and
 * reasons to reply.error.
 */
#include "CommandHandlers.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "JobStore.h"
#include "ObjectObserver.h"
#include "RequestText.h"
#include "ServerObjects.h"
#include "ServerSession.h"
#include "SimIdentifiers.h"
#include "XnObject.h"

using xnsim::AttributeText;
using xnsim::Reply;
using xnsim::Request;
using xnsim::ServerObject;
using xnsim::ServerObjects;

namespace
{

using namespace xnsim::ids;

// The identifier of a job's priority attribute, used both as the target of the "priority" name and
// in its value rule.
const char* const JOB_PRIORITY = "1.0.10175.1.3.1.35";

// The document name recorded for "-", since standard input has no file name of its own.
const char* const STDIN_NAME = "(standard input)";

// The separator goes only before a value when text is already non-empty: {"a", "b"} with ", "
// gives "a, b", an empty list gives "", and {"", "b"} gives "b".
std::string joined(const std::vector<std::string>& values, const char* separator)
{
    std::string text;
    for (const std::string& value : values)
        text += (text.empty() ? "" : separator) + value;
    return text;
}

// Sent whole as reply.out when help is asked, whatever else the request holds.
const char* const HELP =
    "The print server simulator understands these options of the command-line programs:\n"
    "  -P PRINTER           the printer (XNPRINTER when not given): xnpr, xnls, xnq, xnclean\n"
    "                       and xnresubmit\n"
    "  -x NAME=VALUE        an attribute, in attribute text: xnpr, xnmod, xnset and xncreate;\n"
    "                       NAME is job-name, priority (a whole number from 1 to 100), state\n"
    "                       (of a job: pending or held), enabled (true or false) or an identifier\n"
    "  -                    standard input, as a file to print: xnpr\n"
    "  --help, -h           this text\n"
    "  OPERANDS             files to print (xnpr), else jobs or printers\n"
    "Any other option, an option without its value and an attribute or value that the\n"
    "simulator cannot take are refused, and nothing is done.\n";

// Names the simulator takes in place of identifiers in the attribute text of "-x", with the
// identifier each stands for in an attribute of a job. A plain table: a stop ends the process
// through exit() while sessions may still read it, so it must have nothing to destroy.
struct AttributeName {
    // What the user writes after "-x".
    const char* name;
    // The identifier used for objects other than jobs; only "state" differs from ofJob, naming
    // STATE here and JOB_STATE for jobs.
    const char* identifier;
    // The identifier used when the attributes are a job's.
    const char* ofJob;
};
const AttributeName attributeNames[] = {
    {"job-name", JOB_NAME, JOB_NAME},
    {"priority", JOB_PRIORITY, JOB_PRIORITY},
    {"state", STATE, JOB_STATE},
    {"enabled", ENABLED, ENABLED},
};

// Linear search of the static table; the pointer stays valid for the life of the process, and null
// means the name is no alias.
const AttributeName* aliasOf(const std::string& name)
{
    for (const AttributeName& alias : attributeNames)
        if (name == alias.name)
            return &alias;
    return nullptr;
}

// What the attributes that the simulator reads itself may hold, with the values said in words;
// each holds one value, set by "=", and only those it can do without may be dropped ("==").
struct ValueRule {
    // The attribute, after any alias has been replaced, that this rule checks.
    const char* identifier;
    // Tests the single value given with "="; never called for another operator.
    bool (*takes)(const std::string&);
    // Completes the refusal "it takes ...".
    const char* said;
    // Whether "==" (dropping the attribute) is accepted; only the job state may not be dropped.
    bool droppable = true;
};

const ValueRule valueRules[] = {
    {.identifier = JOB_PRIORITY,
     .takes =
         [](const std::string& v) {
             // The order matters: the emptiness and digit tests run before std::stoi, so it never
             // throws, and the three-digit limit keeps it in range. "007" is taken as 7, "100"
             // passes, "0" and "101" fail.
             return v.size() <= 3 && !v.empty() &&
                    v.find_first_not_of("0123456789") == std::string::npos &&
                    std::stoi(v) >= 1 && std::stoi(v) <= 100;
         },
     .said = "one whole number from 1 to 100"},
    {.identifier = ENABLED,
     .takes = [](const std::string& v) { return v == "true" || v == "false"; },
     .said = "true or false"},
    {.identifier = JOB_HOLD,
     .takes = [](const std::string& v) { return v == TRUE_VALUE || v == FALSE_VALUE; },
     .said = "the identifier of true or of false"},
    // The states a job can be put in; the others are the server's to reach.
    {.identifier = JOB_STATE,
     .takes = [](const std::string& v) { return v == JobStore::PENDING || v == JobStore::HELD; },
     .said = "pending or held",
     .droppable = false},
};

// An identifier: numbers separated by dots.
bool isIdentifier(const std::string& name)
{
    // "1.2.3" passes; "", ".1", "1.", "1..2" and "1.a" fail.
    return !name.empty() && name.front() != '.' && name.back() != '.' &&
           name.find("..") == std::string::npos &&
           name.find_first_not_of("0123456789.") == std::string::npos;
}

// The server's refusal of an attribute of "-x" (named as the user named it); empty when the
// simulator takes it.
std::string attributeRefusal(const std::string& named, const AttributeText& attribute)
{
    // Called after changes has replaced an alias, so attribute.name is the identifier while named
    // is what the user typed, used in both messages.
    if (!aliasOf(named) && !isIdentifier(named))
        return "5010-017 Unknown attribute " + named + ".\n";
    // Only attributes with a rule are checked; an identifier with no rule is taken with any
    // operator and values.
    for (const ValueRule& rule : valueRules) {
        if (attribute.name != rule.identifier)
            continue;
        // "==" is taken when the rule allows dropping; "=" is taken only with exactly one value
        // the rule accepts.
        if (attribute.op == "==" ? rule.droppable
                                 : attribute.op == "=" && attribute.values.size() == 1 &&
                                       rule.takes(attribute.values[0]))
            return {};
        // Another operator is said with the value: "+=" would leave two values, "==" none.
        const std::string value =
            (attribute.op == "=" ? "" : attribute.op) + joined(attribute.values, " ");
        return "5010-018 Invalid value \"" + value + "\" for attribute " + named + ": it takes " +
               rule.said + ".\n";
    }
    // No rule names this attribute, so the simulator does not read it and takes it as given.
    return {};
}

// The options that each command takes besides --help and its operands, by request code: the
// letters of those with a value, and whether "-" (standard input) is a file to print.
struct CommandOptions {
    // The request code the entry applies to.
    int code;
    // The option letters that take a value; a letter outside this set is an unknown option.
    const char* letters;
    // Whether a bare "-" is accepted as a file operand.
    bool standardInput;
};

// A code absent from this table takes no options at all, since optionRefusal then starts from
// empty letters.
const CommandOptions commandOptions[] = {
    {.code = XnObject::XN_PR, .letters = "Px", .standardInput = true},
    {.code = XnObject::XN_LS, .letters = "P", .standardInput = false},
    {.code = XnObject::XN_Q, .letters = "P", .standardInput = false},
    {.code = XnObject::XN_CLEAN, .letters = "P", .standardInput = false},
    {.code = XnObject::XN_RESUBMIT, .letters = "P", .standardInput = false},
    {.code = XnObject::XN_MOD, .letters = "x", .standardInput = false},
    {.code = XnObject::XN_SET, .letters = "x", .standardInput = false},
    {.code = XnObject::XN_CREATE, .letters = "x", .standardInput = false},
};

// The lines of the user's options and operands: those after the program's own, which end with
// its identity line ("zx").
std::vector<std::pair<char, std::string>> userLines(const Request& request)
{
    // Without an identity line there are no user lines, so nothing is refused and help is never
    // seen.
    auto from = std::find_if(request.lines.begin(), request.lines.end(),
                             [](const auto& line) { return line.first == 'x'; });
    if (from == request.lines.end())
        return {};
    return {std::next(from), request.lines.end()};
}

// Checked before options are refused, so "--help" or "-h" answers with the help text even beside
// options the command does not take.
bool helpAsked(const Request& request)
{
    for (const auto& [key, value] : userLines(request))
        if (key == 'h' || (key == '-' && value == "help"))
            return true;
    return false;
}

// The server's refusal of the first option that the command does not take, or that lacks its
// value; empty when it takes them all.
std::string optionRefusal(const Request& request)
{
    // Starts with no letters and no standard input, so a command missing from the table refuses
    // every option but keeps its operands.
    CommandOptions taken{.code = request.code, .letters = "", .standardInput = false};
    for (const CommandOptions& options : commandOptions)
        if (options.code == request.code)
            taken = options;
    // Operands are always allowed, and "-" only where it is a file to print.
    for (const auto& [key, value] : userLines(request)) {
        if (key == 'O' || (key == '-' && value == "-" && taken.standardInput))
            continue;
        // "--" takes the next argument as its value: "-- -P" is "--" and that value, not "---P".
        if (key == '-' && value.starts_with('-') && value != "-")
            return "5010-015 Unknown option --.\n";
        // Any other long option is refused; "-" itself is named bare for commands that do not read
        // standard input, else the value gets "--" back, so "foo" is reported as "--foo".
        if (key == '-')
            return "5010-015 Unknown option " + (value == "-" ? value : "--" + value) + ".\n";
        const std::string option = std::string("-") + key;
        // The letter must be one this command takes, e.g. "-x" sent to xnls is refused here.
        if (std::string_view(taken.letters).find(key) == std::string_view::npos)
            return "5010-015 Unknown option " + option + ".\n";
        // Every accepted letter carries a value, so an empty one is refused.
        if (value.empty())
            return "5010-016 Option " + option + " needs a value.\n";
    }
    return {};
}

std::string jobClass()
{
    return ServerObjects::classOid("id-oc-job");
}

std::string printerClass()
{
    return ServerObjects::classOid("id-oc-printer");
}

// The last non-empty value of a key: "zP" comes first from XNPRINTER, then from "-P".
std::string lastValue(const Request& request, char key)
{
    // Empty values are skipped, so an empty line never overrides a named printer; the result is
    // empty when no line names one.
    std::string last;
    for (const std::string& value : request.values(key))
        if (!value.empty())
            last = value;
    return last;
}

// The attributes of the "-x" lines: every "zx" line after the first, which is the identity;
// ofJobs: they are a job's, for which the names stand for the job's attributes.
bool changes(const Request& request, bool ofJobs, std::vector<AttributeText>& out,
             std::string& error)
{
    // The first "zx" value is the program's identity, hence the loop from 1.
    std::vector<std::string> lines = request.values('x');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<AttributeText> parsed;
        // parseAttributeText leaves its reason in error, which is then wrapped with the offending
        // text.
        if (!xnsim::parseAttributeText(lines[i], parsed, error)) {
            error = "attribute text \"" + lines[i] + "\" is not valid: " + error + "\n";
            return false;
        }
        for (AttributeText& attribute : parsed) {
            const std::string named = attribute.name;
            // The alias is replaced before the refusal check so the value rules, which are keyed
            // by identifier, apply to it; named keeps the user's spelling for messages.
            if (const AttributeName* alias = aliasOf(named))
                attribute.name = ofJobs ? alias->ofJob : alias->identifier;
            // The first refused attribute stops the whole read; callers treat false as doing
            // nothing, so what was already pushed is not used.
            error = attributeRefusal(named, attribute);
            if (!error.empty())
                return false;
            out.push_back(attribute);
        }
    }
    return true;
}

// Lays rows out in columns two blanks apart, the first row being the heading.
std::string table(const std::vector<std::vector<std::string>>& rows)
{
    // Each column's width is its widest cell over all rows, the heading included; rows may differ
    // in length.
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths.resize(std::max(widths.size(), row.size()));
            widths[c] = std::max(widths[c], row[c].size());
        }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c] + std::string(widths[c] - row[c].size() + 2, ' ')
                                       : row[c];
        text += line + "\n";
    }
    return text;
}

// Holds one request's objects, request and reply; the caller holds the lock for its whole life,
// and each method reports per operand, so one unknown name does not stop the others.
class Commands
{
public:
    Commands(ServerObjects& objects, const Request& request, Reply& reply)
        : objects(objects), request(request), reply(reply)
    {
    }

    // Splits the operand into container and job name; an empty name or one with "*" returns null,
    // so wildcards never match a job.
    const ServerObject* job(const std::string& operand) const
    {
        std::string container, name;
        ServerObjects::splitObjectName(operand, container, name);
        if (name.empty() || name.find('*') != std::string::npos)
            return nullptr;
        return objects.lookup(jobClass(), container, name);
    }

    // The first object of that name that is no job.
    const ServerObject* named(const std::string& name, const std::string& cls = "") const
    {
        // The same wildcard rule as job: an empty name or one with "*" finds nothing.
        if (name.empty() || name.find('*') != std::string::npos)
            return nullptr;
        // Among objects sharing the name, the one with the lowest order wins, optionally limited
        // to class cls; jobs are always excluded.
        const ServerObject* found = nullptr;
        for (const ServerObject* object : objects.withName(name))
            if ((cls.empty() || object->cls == cls) && object->cls != jobClass() &&
                (!found || object->order < found->order))
                found = object;
        return found;
    }

    std::vector<std::string> operands() const { return request.values('O'); }

    // The "-x" attributes, of jobs or of other objects; false, with the reason in the reply,
    // when one does not parse or cannot be taken.
    bool readChanges(bool ofJobs, std::vector<AttributeText>& attributes)
    {
        std::string error;
        if (changes(request, ofJobs, attributes, error))
            return true;
        reply.error += error;
        return false;
    }

    // Adds the reason to reply.error when there are no operands; callers return at once on false.
    bool needOperands(const char* what)
    {
        if (!operands().empty())
            return true;
        reply.error += std::string("name the ") + what + " to act on\n";
        return false;
    }

    void notFound(const std::string& name, const char* what)
    {
        reply.error += std::string("there is no ") + what + " \"" + name + "\"\n";
    }

    // An operand that names no object other than a job; when it names a job, the command
    // for jobs is said too.
    void noObject(const std::string& name, const char* jobCommand)
    {
        if (job(name))
            reply.error += "there is no printer or other server object \"" + name + "\" (job " +
                           name + " is " + jobCommand + ")\n";
        else
            notFound(name, "printer or other server object");
    }

    // Applies fn to each operand's job; unknown ones are reported and skipped.
    void forEachJob(const std::function<void(const ServerObject&)>& fn)
    {
        // With no operands the reason is reported and fn never runs.
        if (!needOperands("jobs"))
            return;
        for (const std::string& operand : operands()) {
            if (const ServerObject* found = job(operand))
                fn(*found);
            else
                notFound(operand, "job");
        }
    }

    // Each document is shown by its file value, or as "document <name>" when it has none.
    std::string documentList(const ServerObject& job) const
    {
        std::vector<std::string> names;
        for (const ServerObject& document : job.documents) {
            std::string file = document.firstValue(DOCUMENT_FILE);
            names.push_back(file.empty() ? "document " + document.name : file);
        }
        return joined(names, ", ");
    }

    void list()
    {
        std::vector<const ServerObject*> jobs;
        // With no operands the jobs listed are those selected for the printer given with -P, after
        // checking that such a printer exists.
        std::string printer = lastValue(request, 'P');
        if (operands().empty()) {
            if (!printer.empty() && !named(printer, printerClass())) {
                notFound(printer, "printer");
                return;
            }
            jobs = objects.select(jobClass(), printer, "");
        } else {
            for (const std::string& operand : operands()) {
                // An operand is tried as a job first and only then as a printer, whose jobs are
                // all listed.
                if (const ServerObject* found = job(operand)) {
                    jobs.push_back(found);
                } else if (named(operand, printerClass())) {
                    for (const ServerObject* j : objects.select(jobClass(), operand, ""))
                        jobs.push_back(j);
                } else {
                    notFound(operand, "job or printer");
                }
            }
        }
        // "No jobs." is said only when nothing was reported as missing, so an unknown operand
        // alone gives just its error.
        if (jobs.empty()) {
            if (reply.error.empty())
                reply.out += "No jobs.\n";
            return;
        }
        std::vector<std::vector<std::string>> rows = {
            {"Job", "Printer", "State", "Priority", "Owner", "Name", "Documents"}};
        for (const ServerObject* j : jobs) {
            // An unset priority shows as "-" so the column is never blank.
            std::string priority = j->firstValue(JOB_PRIORITY);
            rows.push_back({j->name, j->container, j->firstValue(JOB_STATE),
                            priority.empty() ? "-" : priority, j->firstValue(JOB_ORIGINATOR),
                            j->firstValue(JOB_NAME), documentList(*j)});
        }
        reply.out += table(rows);
    }

    void modify()
    {
        std::vector<AttributeText> attributes;
        // Attributes are read as a job's, so "state" means the job state and is limited to pending
        // or held.
        if (!readChanges(true, attributes))
            return;
        // Refused before any job is looked at, so no job is reported modified with nothing
        // changed.
        if (attributes.empty()) {
            reply.error += "nothing to change: give -x attribute=value\n";
            return;
        }
        forEachJob([&](const ServerObject& j) {
            // edit returns the stored job for changing; attributes are applied in the order given.
            ServerObject& changed = objects.edit(j);
            for (const AttributeText& attribute : attributes)
                changed.apply(attribute);
            reply.out += "Job " + j.name + " modified.\n";
        });
    }

    void remove()
    {
        forEachJob([&](const ServerObject& j) {
            // The name is copied first because j refers to the stored job that remove takes away.
            std::string name = j.name;
            objects.remove(&j);
            reply.out += "Job " + name + " removed.\n";
        });
    }

    void clean()
    {
        // Printers come from the operands, or failing that from -P.
        std::vector<std::string> printers = operands();
        if (printers.empty() && !lastValue(request, 'P').empty())
            printers.push_back(lastValue(request, 'P'));
        if (printers.empty()) {
            reply.error += "name the printer to clean\n";
            return;
        }
        for (const std::string& printer : printers) {
            // An unknown printer is reported and the remaining printers are still cleaned.
            if (!named(printer, printerClass())) {
                notFound(printer, "printer");
                continue;
            }
            // Each job removed is named, as a removal names it.
            std::size_t count = 0;
            for (const ServerObject* held : objects.select(jobClass(), printer, "")) {
                // The job's name is written before remove, which takes away what held points to.
                reply.out += "Job " + held->name + " removed.\n";
                objects.remove(held);
                ++count;
            }
            // The count picks the wording: 1 gives "1 job removed.", 0 or 2 give "jobs removed.".
            reply.out += "Printer " + printer + ": " + std::to_string(count) +
                         (count == 1 ? " job removed.\n" : " jobs removed.\n");
        }
    }

    // Pause and resume act on jobs (held, pending) and on other objects (their state).
    void setState(const char* jobState, const char* objectState, const char* verb)
    {
        if (!needOperands("jobs or printers"))
            return;
        for (const std::string& operand : operands()) {
            // A job operand sets its job state; any other non-job object with that name gets its
            // general state, e.g. pause gives a job "held" and a printer "paused".
            if (const ServerObject* j = job(operand)) {
                objects.edit(*j).setValue(JOB_STATE, jobState);
                reply.out += "Job " + j->name + " " + verb + ".\n";
            } else if (const ServerObject* object = named(operand)) {
                objects.edit(*object).setValue(STATE, objectState);
                reply.out += object->name + " " + verb + ".\n";
            } else {
                notFound(operand, "job or printer");
            }
        }
    }

    void setEnabled(bool enabled)
    {
        if (!needOperands("printers"))
            return;
        for (const std::string& operand : operands()) {
            // Any non-job object with that name is changed, though a missing one is reported as a
            // printer.
            if (const ServerObject* object = named(operand)) {
                objects.edit(*object).setValue(ENABLED, enabled ? "true" : "false");
                reply.out += object->name + (enabled ? " enabled.\n" : " disabled.\n");
            } else {
                notFound(operand, "printer");
            }
        }
    }

    void promote()
    {
        forEachJob([&](const ServerObject& j) {
            // The first job of the job's own container is its queue head; a job already there is
            // left in place.
            const ServerObject* head = objects.firstIn(j.container, jobClass());
            if (head == &j) {
                reply.out += "Job " + j.name + " is at the head of its queue already.\n";
                return;
            }
            objects.moveBefore(j, *head);
            reply.out += "Job " + j.name + " promoted to the head of its queue.\n";
        });
    }

    void resubmit()
    {
        // The target printer must exist before any job is moved, so a bad -P moves nothing.
        std::string printer = lastValue(request, 'P');
        if (printer.empty() || !named(printer, printerClass())) {
            reply.error += "name an existing target printer with -P\n";
            return;
        }
        forEachJob([&](const ServerObject& j) {
            JobStore::moveToPrinter(objects, j, printer);
            reply.out += "Job " + j.name + " resubmitted to printer " + printer + ".\n";
        });
    }

    void set()
    {
        std::vector<AttributeText> attributes;
        // Attributes are read before operands are checked, so bad attributes are reported even
        // without operands; they are read as attributes of objects, not of jobs.
        if (!readChanges(false, attributes))
            return;
        if (!needOperands("objects"))
            return;
        for (const std::string& operand : operands()) {
            // Applies the same attributes to each named object; an empty set still reports the
            // object as changed.
            if (const ServerObject* object = named(operand)) {
                ServerObject& changed = objects.edit(*object);
                for (const AttributeText& attribute : attributes)
                    changed.apply(attribute);
                reply.out += object->name + " changed.\n";
            } else {
                noObject(operand, "changed with xnmod");
            }
        }
    }

    void create()
    {
        // Unlike set, operands are checked before attributes.
        if (!needOperands("printers"))
            return;
        std::vector<AttributeText> attributes;
        if (!readChanges(false, attributes))
            return;
        for (const std::string& operand : operands()) {
            // Any non-job object with that name blocks creation; the other operands are still
            // created.
            if (named(operand)) {
                reply.error += operand + " exists already\n";
                continue;
            }
            ServerObject printer;
            printer.cls = printerClass();
            printer.name = operand;
            // Defaults are set before the user's attributes, which can therefore override them:
            // "-x enabled=false" creates a disabled printer.
            printer.setValue(ENABLED, "true");
            printer.setValue(STATE, "ready");
            for (const AttributeText& attribute : attributes)
                printer.apply(attribute);
            objects.add(std::move(printer));
            reply.out += "Printer " + operand + " created.\n";
        }
    }

    void destroy()
    {
        if (!needOperands("objects"))
            return;
        for (const std::string& operand : operands()) {
            if (const ServerObject* object = named(operand)) {
                objects.remove(object);
                reply.out += operand + " deleted.\n";
            } else {
                noObject(operand, "removed with xnrm");
            }
        }
    }

    // A request the simulator accepts without acting on it, and says no more than that: the
    // answer names the request, not a result. One that acts on jobs or other objects (`acted`
    // names them) needs them named and existing; nothing is accepted otherwise.
    void report(const char* what, const char* acted = nullptr, bool onJobs = false)
    {
        // Operands are listed in the answer whether or not acted is given; without it they are not
        // checked.
        std::vector<std::string> names = operands();
        if (acted) {
            if (!needOperands(acted))
                return;
            // Every missing name is reported before the check below, so all are listed and nothing
            // is accepted.
            for (const std::string& name : names)
                if (onJobs ? !job(name) : !named(name))
                    notFound(name, onJobs ? "job" : "printer or other server object");
            if (!reply.error.empty())
                return;
        }
        // report("Close", "jobs", true) with operands a and b gives "Close: a, b (request
        // accepted).".
        reply.out += std::string(what) + (names.empty() ? "" : ": " + joined(names, ", ")) +
                     " (request accepted).\n";
    }

private:
    ServerObjects& objects;
    const Request& request;
    Reply& reply;
};

} // namespace

// Keeps references to the shared objects and the lock that guards them; both must outlive the
// handler.
CommandHandler::CommandHandler(ServerObjects& objects, std::mutex& lock)
    : objects(objects), lock(lock)
{
}

bool CommandHandler::handle(const SimRequest& simRequest, ServerSession& session)
{
    Request request;
    std::string error;
    // A request that does not parse or has no "P" line is declined: false, and no reply is sent.
    if (!xnsim::parseRequest(simRequest.text, request, error) || !request.has('P'))
        return false;

    Reply reply;
    if (helpAsked(request)) {
        // The program sends its options unread; what they mean is the server's to say.
        reply.out = HELP;
    } else if (reply.error = optionRefusal(request); !reply.error.empty()) {
        // Refused whole, as a server refuses what it does not know: nothing is done.
    } else if (request.code == XnObject::XN_PR) {
        // print takes the lock itself, so this branch runs without it.
        print(request, session, reply);
    } else {
        // The lock is held for the whole command; changes is declared after guard, so it is
        // destroyed first, while the lock is still held.
        std::lock_guard<std::mutex> guard(lock);
        xnsim::ObservedChanges changes(objects, request.code);
        Commands commands(objects, request, reply);
        switch (request.code) {
        case XnObject::XN_CLEAN:
            commands.clean();
            break;
        case XnObject::XN_CREATE:
            commands.create();
            break;
        case XnObject::XN_DELETE:
            commands.destroy();
            break;
        case XnObject::XN_DISABLE:
            commands.setEnabled(false);
            break;
        case XnObject::XN_ENABLE:
            commands.setEnabled(true);
            break;
        case XnObject::XN_LS:
        case XnObject::XN_Q:
            commands.list();
            break;
        case XnObject::XN_MOD:
            commands.modify();
            break;
        case XnObject::XN_PAUSE:
            commands.setState("held", "paused", "paused");
            break;
        case XnObject::XN_PROMOTE:
            commands.promote();
            break;
        case XnObject::XN_RESUBMIT:
            commands.resubmit();
            break;
        case XnObject::XN_RESUME:
            commands.setState("pending", "ready", "resumed");
            break;
        case XnObject::XN_RM:
            commands.remove();
            break;
        case XnObject::XN_SET:
            commands.set();
            break;
        case XnObject::XN_SHUTDOWN:
            commands.report("Shutdown", "printers or servers");
            break;
        case XnObject::XN_ADD:
            commands.report("Add a document", "jobs", true);
            break;
        case XnObject::XN_CLOSE:
            commands.report("Close", "jobs", true);
            break;
        case XnObject::XN_STOPD:
            commands.report("Daemon stop");
            break;
        case XnObject::XN_SPACE:
            commands.report("Spool space: 1024 MB free");
            break;
        case XnObject::XN_CONTROL:
            commands.report("Control", "objects");
            break;
        case XnObject::XN_REORDER:
            commands.report("Reorder", "jobs", true);
            break;
        case XnObject::XN_DISTILL:
            commands.report("Distill");
            break;
        case XnObject::XN_ACCOUNT:
            commands.report("Accounting: 0 pages printed");
            break;
        // Any other code is accepted without acting, answering "Nothing to do (request
        // accepted).".
        default:
            commands.report("Nothing to do");
            break;
        }
    }
    // The lock has been released by now, so sending the reply holds up no other session.
    session.sendReply(reply);
    return true;
}

// A print request: the client uploads every named file ("-" is standard input) before the job
// exists; the upload runs without the lock, so a slow client holds up no one else.
void CommandHandler::print(const Request& request, ServerSession& session, Reply& reply)
{
    // The printer comes from -P or XNPRINTER, whichever line comes last with a value.
    std::string printer = lastValue(request, 'P');
    std::vector<AttributeText> attributes;
    {
        std::lock_guard<std::mutex> guard(lock);
        Commands commands(objects, request, reply);
        if (printer.empty()) {
            // With no printer given, the first printer-class object is used.
            if (const ServerObject* first = objects.first(printerClass()))
                printer = first->name;
        }
        if (printer.empty() || !commands.named(printer, printerClass())) {
            reply.error += "there is no printer \"" + printer + "\"\n";
            return;
        }
        // Any refusal the job store gives for this printer is added; an empty one means it takes
        // jobs.
        reply.error += JobStore::refusal(objects, printer);
        // The attributes are read as a job's while the lock is held, so a refusal ends the request
        // before any upload.
        if (!reply.error.empty() || !commands.readChanges(true, attributes))
            return;
    }
    std::vector<std::string> files;
    // Files keep the order of the request, with "-" among the operands where it was given; it may
    // appear more than once.
    for (const auto& [key, value] : request.lines)
        if (key == 'O' || (key == '-' && value == "-"))
            files.push_back(key == 'O' ? value : "-");
    if (files.empty()) {
        reply.error += "no files to print\n";
        return;
    }
    // An empty name is refused before any upload starts.
    if (std::find(files.begin(), files.end(), "") != files.end()) {
        reply.error += "an empty file name cannot be printed\n";
        return;
    }
    for (const std::string& file : files) {
        // Standard input and absolute paths are requested with one type, other names with the
        // other.
        int type = file == "-" || file.front() == '/' ? 4 : 3;
        // The first file that does not arrive ends the request; no job is created from the files
        // already received.
        if (!session.requestFile(type, file, true)) {
            reply.error += "the file " + file + " did not arrive\n";
            return;
        }
    }

    // The lock is taken again only to create the job, again with changes destroyed before the lock
    // is released.
    std::lock_guard<std::mutex> guard(lock);
    xnsim::ObservedChanges changes(objects, request.code);
    std::vector<JobStore::Document> documents;
    // Each file becomes one document, with standard input recorded under STDIN_NAME.
    for (const std::string& file : files)
        documents.push_back({file == "-" ? STDIN_NAME : file, {}});
    // The job is added pending, with the "-x" attributes and the request's "I" value.
    const ServerObject& job = JobStore::add(objects, printer, request.value('I'), attributes,
                                            documents, JobStore::PENDING);
    // Two files give "(2 documents).", one gives "(1 document).".
    reply.out += "Job " + job.name + " submitted to printer " + printer + " (" +
                 std::to_string(files.size()) +
                 (files.size() == 1 ? " document).\n" : " documents).\n");
}
