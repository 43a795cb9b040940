// Requests of the base operations against the server simulator: the text it received, byte for
// byte, and what the objects read back from its replies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "FaultHooks.h"
#include "Identity.h"
#include "ObjectItems.h"
#include "SimulatorProcess.h"
#include "XnClient.h"
#include "XnJob.h"
#include "XnMedium.h"
#include "XnObject.h"
#include "XnPrinter.h"
#include "XnQueue.h"

namespace
{

const char* const DATA = XN_SOURCE_DIR "/standins/server/data/objects.txt";

// Object data the simulator loads through the "--objects" argument of the fixture; the objects,
// values, jobs and documents the tests read back come from it.
std::string identity(const std::string& user)
{
    // Builds the identity block of a request for one user: a "zI" line holding the user in quotes,
    // then one "zx" line that repeats the user, quoted, as several values. For "u@h" the block
    // begins with zI"u@h" and a line feed, and the user appears three more times in the "zx" line.
    const std::string q = "\"" + user + "\"";
    return "zI" + q + "\n" + "zx1.3.57.0.4.3.7.0.1=" + q +
           " 1.0.10175.1.7.0.2=en_US 1.0.10175.1.7.0.3=\"1.3.57.0.4.3.6.80.1:" + user +
           "\" \"1.0.10175.1.6.80.5:" + user + "\" 1.3.57.0.4.2.7.0.6=1.3.57.0.4.1.6.563.0:0\n";
}

// The text a request must carry, the DCE lines left out (see splitDce).
std::string expected(int code, const char* cls, const std::string& lines,
                     const std::string& object = "s1:p1", const std::string& user = "u@h")
{
    // The request opens with "zC", the operation code as one raw byte and a line feed. expected(5,
    // PRINTER, "") gives "zC", byte 5, a line feed, the identity of "u@h", the "zc1.0.10175.1.3.2"
    // line, no operation lines, "zOs1:p1" and a final NUL byte.
    std::string text = "zC";
    text += static_cast<char>(code);
    text += "\n" + identity(user);
    // A null class leaves the "zc" line out entirely, as the promote row and some raw codes
    // expect; an empty string would still give a bare "zc" line.
    if (cls)
        text += std::string("zc") + cls + "\n";
    text += lines;
    // An empty object gives no "zO" line at all, which the row with both binding and name empty
    // expects.
    if (!object.empty())
        text += "zO" + object + "\n";
    // The received record ends in a NUL byte, so the expected text carries one too; std::string
    // holds it as an ordinary character.
    text += '\0';
    return text;
}

// Takes the DCE lines out of a received text (they sit behind the "zC" line and depend on
// the DCE set-up of the machine) and checks their form.
std::string splitDce(const std::string& text)
{
    // The DCE lines sit between the four opening bytes ("zC", the code byte and a line feed) and
    // the first "zI". A text shorter than four bytes, or one without "zI", cannot be split.
    const std::size_t identityAt = text.find("zI");
    if (text.size() < 4 || identityAt == std::string::npos)
        return "<no identity line in: " + text + ">";
    const std::string dce = text.substr(4, identityAt - 4);
    // The DCE part must contain this line, either as its first line or behind a leading "zD" line,
    // and it must end in a line feed. Each failure returns a marked text instead, which never
    // equals an expected() text, so the test's EXPECT_EQ fails and prints what was received.
    const std::string line = "zx1.3.57.0.4.2.7.0.5 = ";
    const std::size_t at = dce.find(line);
    if (at == std::string::npos || (at != 0 && dce.rfind("zD", 0) != 0) || dce.back() != '\n')
        return "<bad DCE lines: " + dce + ">";
    // Joins the four opening bytes to everything from "zI" on, which is the form expected()
    // builds.
    return text.substr(0, 4) + text.substr(identityAt);
}

class XnObjectRequest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts its own simulator with the object data; if it does not start, the fatal
        // assertion ends SetUp and gtest skips the test body.
        ASSERT_TRUE(sim.start());
        // The remote address is set through a static member, so every XnObject a test makes, not
        // only printer, sends to this simulator.
        XnObject::setRemoteHostAddress(Str("127.0.0.1"), sim.port());
        // Object p1, binding s1 and user u@h match the defaults of expected(), so most rows need
        // not name them.
        printer.setObjectName(Str("p1"));
        printer.setBindingName(Str("s1"));
        printer.setUserName(Str("u@h"));
    }

    // Counts the simulator's "request " log lines; tests compare the count before and after a call
    // to show that a refused call sent nothing.
    int requestCount() const
    {
        int n = 0;
        for (const std::string& line : sim.log())
            n += line.rfind("request ", 0) == 0;
        return n;
    }

    // The last request text the simulator received, without its DCE lines.
    std::string lastRequest() const
    {
        std::string file;
        // Keeps the file named in the last "request " line, which holds the text of the latest
        // request.
        for (const std::string& line : sim.log()) {
            if (line.rfind("request ", 0) == 0)
                file = line.substr(line.find("file=") + 5);
        }
        return file.empty() ? "<no request>" : splitDce(sim.readRecord(file));
    }

    // Built with the data file before SetUp runs; SetUp only starts it.
    SimulatorProcess sim{{"--objects", DATA}};
    XnPrinter printer;
};

// Class line of every XnPrinter request; it is the OID that XnPrinter reports for its class.
const char* const PRINTER = "1.0.10175.1.3.2";
// Line sent for the stored "note" value of 1.0.10175.1.3.0.5: the name, " = ", then a space and
// each value in quotes, so two spaces stand after the equals sign.
const std::string MSG = "zx1.0.10175.1.3.0.5 =  \"note\"\n";

TEST_F(XnObjectRequest, EachBaseOperationSendsItsText)
{
    // One operation: its call, the code byte and class line (null for none) it must send, the
    // lines between the identity and the object line, and its return code.
    struct Row {
        const char* what;
        std::function<int(XnObject&, Str&)> run;
        int code;
        const char* cls;
        std::string lines;
        int rc;
    };
    // Rows run in order on the shared printer. Rows without MSG (control with text, distill,
    // account and the two display calls) show which operations leave the stored message out.
    // Create returns 1, yet its request is still compared: the text goes out in full and only the
    // server's reply refuses it.
    const Row rows[] = {
        {"enable", [](XnObject& o, Str& m) { return o.enable(m); }, 5, PRINTER, MSG, 0},
        {"disable", [](XnObject& o, Str& m) { return o.disable(m); }, 4, PRINTER, MSG, 0},
        {"pause", [](XnObject& o, Str& m) { return o.pause(1, m, 0); }, 9, PRINTER, MSG + "zj\n",
         0},
        {"resume", [](XnObject& o, Str& m) { return o.resume(m); }, 14, PRINTER, MSG, 0},
        {"promote (no class line)", [](XnObject& o, Str& m) { return o.promote(m); }, 11, nullptr,
         MSG, 0},
        {"control", [](XnObject& o, Str& m) { return o.control(Str("op"), Str("text"), m); }, 23,
         PRINTER, "zoop\nzmtext\n", 0},
        {"control without text", [](XnObject& o, Str& m) { return o.control(Str(""), Str(""), m); },
         23, PRINTER, MSG, 0},
        {"set", [](XnObject& o, Str& m) { return o.set(m); }, 16, PRINTER,
         MSG + "zx1.0.10175.1.3.2.2 =  \"room \\\"7\\\"\" \"east\"\n", 0},
        {"listAttributesForDisplay",
         [](XnObject& o, Str& m) {
             Str out;
             return o.listAttributesForDisplay(out, m);
         },
         7, PRINTER, "zg\nzs1.3.57.0.4.3.6.999.5\nzU\n", 0},
        {"displayAttributes",
         [](XnObject& o, Str& m) {
             Str out;
             return o.displayAttributes(out, m);
         },
         7, PRINTER, "zs1.3.57.0.4.3.6.999.3\nzU\nzj\n", 0},
        {"distill", [](XnObject& o, Str& m) { return o.distill(Str("doc.ps"), m); }, 26, PRINTER,
         "zfdoc.ps\n", 0},
        {"account", [](XnObject& o, Str& m) { return o.account(m); }, 27, PRINTER, "", 0},
        {"create (exists already)", [](XnObject& o, Str& m) { return o.create(m); }, 2, PRINTER,
         MSG + "zx1.0.10175.1.3.2.2 =  \"room \\\"7\\\"\" \"east\"\n", 1},
        {"removeAllJobs", [](XnObject& o, Str& m) { return o.removeAllJobs(m); }, 1, PRINTER,
         MSG + "zFno\n", 0},
        {"destroy", [](XnObject& o, Str& m) { return o.destroy(m); }, 3, PRINTER, MSG + "zFno\n",
         0},
    };
    printer.setUniqueAttribute(attr("1.0.10175.1.3.0.5", {"note"}));
    // Two values, one with quotes inside: set and create send both values in quotes, with the
    // inner quotes escaped by a backslash and one space between the values.
    printer.setUniqueAttribute(attr("1.0.10175.1.3.2.2", {"room \"7\"", "east"}));
    for (const Row& row : rows) {
        Str message;
        EXPECT_EQ(row.run(printer, message), row.rc) << row.what << ": " << message.ptr();
        EXPECT_EQ(lastRequest(), expected(row.code, row.cls, row.lines)) << row.what;
    }
}

TEST_F(XnObjectRequest, OptionLinesComeFromTheStoredOptions)
{
    AttributeString defaultWhen = attr("1.3.57.0.4.3.3.999.9", {"later"});
    // Marked as default, the value "later" is not sent; the default-option row expects a "zj" line
    // in its place.
    defaultWhen.setToDefaultValue(1);
    const std::string REQ = "zx1.3.57.0.4.3.3.999.7 =  \"a\"\n";
    const std::string FLT = "zfa == 1\n";
    struct Row {
        const char* what;
        std::vector<AttributeString> stored;
        std::function<int(XnObject&, Str&)> run;
        int code;
        std::string lines;
        int rc;
    };
    // In the first row the store holds 999.57 before 999.9, yet 999.9 is sent first, so the line
    // order is fixed by the operation, not by the store. In the display row a stored 999.8 value
    // takes the place of the "zs" value the first test shows by default, and the 999.5 filter goes
    // out as a bare "zf" line, without quotes.
    const Row rows[] = {
        {"pause with both options",
         {attr("1.3.57.0.4.3.3.999.57", {"x"}), attr("1.3.57.0.4.3.3.999.9", {"now"})},
         [](XnObject& o, Str& m) { return o.pause(0, m, 0); },
         9,
         "zx1.3.57.0.4.3.3.999.9 =  \"now\"\nzx1.3.57.0.4.3.3.999.57 =  \"x\"\n",
         0},
        {"pause with a default option",
         {defaultWhen, attr("1.3.57.0.4.3.3.999.57", {"x"})},
         [](XnObject& o, Str& m) { return o.pause(1, m, 0); },
         9,
         "zj\nzx1.3.57.0.4.3.3.999.57 =  \"x\"\n",
         0},
        {"listAttributesForDisplay in a display form",
         {attr("1.3.57.0.4.3.3.999.7", {"a"}), attr("1.3.57.0.4.3.3.999.5", {"a == 1"}),
          attr("1.3.57.0.4.3.3.999.8", {"1.3.57.0.4.3.6.999.4"})},
         [](XnObject& o, Str& m) {
             Str out;
             return o.listAttributesForDisplay(out, m);
         },
         7,
         REQ + FLT + "zg\nzs1.3.57.0.4.3.6.999.4\nzU\n",
         0},
        {"displayAttributes",
         {attr("1.3.57.0.4.3.3.999.7", {"a"}), attr("1.3.57.0.4.3.3.999.5", {"a == 1"})},
         [](XnObject& o, Str& m) {
             Str out;
             return o.displayAttributes(out, m);
         },
         7,
         REQ + FLT + "zs1.3.57.0.4.3.6.999.3\nzU\nzj\n",
         0},
    };
    for (const Row& row : rows) {
        // A fresh printer for each row, so options stored for one row are not sent with the next.
        XnPrinter p;
        p.setObjectName(Str("p1"));
        p.setBindingName(Str("s1"));
        p.setUserName(Str("u@h"));
        for (const AttributeString& a : row.stored)
            p.setUniqueAttribute(a);
        Str message;
        EXPECT_EQ(row.run(p, message), row.rc) << row.what << ": " << message.ptr();
        EXPECT_EQ(lastRequest(), expected(row.code, PRINTER, row.lines)) << row.what;
    }

    // A filter without a value cannot be sent.
    const int before = requestCount();
    // The shared printer gets a filter with no values; 69 comes back and the request count stays
    // the same, so the check happens before anything is sent.
    printer.setUniqueAttribute(attr("1.3.57.0.4.3.3.999.5"));
    Str out, message;
    EXPECT_EQ(printer.listAttributesForDisplay(out, message), 69);
    EXPECT_EQ(requestCount(), before);
}

TEST_F(XnObjectRequest, OperationMessageMarkedDefaultIsNotSent)
{
    // A message attribute with no values, marked as default, leaves enable with no operation lines
    // at all, not even an empty "zx" line.
    AttributeString message = attr("1.0.10175.1.3.0.5", {});
    message.setToDefaultValue(1);
    printer.setUniqueAttribute(message);
    Str text;
    ASSERT_EQ(printer.enable(text), 0) << text.ptr();
    EXPECT_EQ(lastRequest(), expected(5, PRINTER, ""));
}

TEST_F(XnObjectRequest, ObjectLineFollowsBindingAndName)
{
    const struct {
        const char* binding;
        const char* name;
        const char* line;
    } rows[] = {{"s1", "p1", "s1:p1"}, {"s1", "", "s1:"}, {"", "p1", "p1"}, {"", "", ""}};
    for (const auto& row : rows) {
        XnQueue q;
        q.setUserName(Str("u@h"));
        q.setBindingName(Str(row.binding));
        q.setObjectName(Str(row.name));
        Str message;
        // The return code is ignored: only the text that was sent is compared.
        q.account(message);
        EXPECT_EQ(lastRequest(), expected(27, "1.2.840.113554.1.1.3.51", "", row.line)) << row.line;
    }
}

TEST_F(XnObjectRequest, PendingAttributeTextGoesWithOneRequestOnly)
{
    // Only the text of the last append is sent, and only with the next request: the second resume
    // carries none.
    printer.appendAttributesString(Str("a = 1"));
    printer.appendAttributesString(Str("b = 2"));
    Str message;
    ASSERT_EQ(printer.resume(message), 0) << message.ptr();
    EXPECT_EQ(lastRequest(), expected(14, PRINTER, "zxb = 2\n"));
    ASSERT_EQ(printer.resume(message), 0);
    EXPECT_EQ(lastRequest(), expected(14, PRINTER, ""));
}

TEST_F(XnObjectRequest, CodeByteIsSentRawEvenWhenItIsWhiteSpace)
{
    // Raw sends a request with no operation lines for any code byte, through the protected
    // createControlFile and sendCommand. No binding is set, so the object line is a plain "p1".
    struct Raw : XnPrinter {
        int send(command_t code, Str& message)
        {
            Str text, out;
            int rc = createControlFile(code, Str(""), text, message);
            return rc ? rc : sendCommand(text, out, message, nullptr);
        }
    } raw;
    raw.setUserName(Str("u@h"));
    raw.setObjectName(Str("p1"));
    // 10 is a line feed, 9 a tab, 11 to 13 the other white-space bytes.
    for (int code : {9, 10, 11, 12, 13}) {
        Str message;
        raw.send(static_cast<XnObject::command_t>(code), message);
        // Codes 10, 11 and 12 are expected without a "zc" line, and 9 and 13 with the printer's
        // class.
        const bool classLine = code != 10 && code != 11 && code != 12;
        EXPECT_EQ(lastRequest(), expected(code, classLine ? PRINTER : nullptr, "", "p1")) << code;
        // The log line for the latest request must name this code, so the simulator read the raw
        // byte as the code even where it is white space.
        EXPECT_FALSE(sim.waitForLog("request " + std::to_string(requestCount()) +
                                    " command=" + std::to_string(code))
                         .empty())
            << code;
    }
    // The simulator read the tab of "pause" as its code: the printer is paused now.
    XnPrinter check;
    check.setObjectName(Str("p1"));
    // check holds only the request list naming "state"; listAttributes fills its store from the
    // reply, which firstValue then reads.
    check.setUniqueAttribute(attr("1.3.57.0.4.3.3.999.7", {"state"}));
    Str message;
    int count = 0;
    char* names = nullptr;
    ASSERT_EQ(check.listAttributes(nullptr, 0, 0, count, names, message), 0) << message.ptr();
    EXPECT_EQ(firstValue(check, "state"), "paused");
}

TEST_F(XnObjectRequest, UserIdentityIsTheLoginNameAtTheHost)
{
    XnObject::setLocalHostName(Str("hostA"));
    // GetUserNameA fills in the login name of this process; on input, size holds the length of the
    // buffer.
    char user[261];
    DWORD size = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &size));
    {
        XnObject m(XnMedium::CLASS_OID); // a medium refuses enable itself
        m.setObjectName(Str("a4"));
        Str message;
        // With no user name set, enable sends the login name at the host name and also stores that
        // name as the object's user name.
        ASSERT_EQ(m.enable(message), 0) << message.ptr();
        const std::string who = std::string(user) + "@hostA";
        EXPECT_EQ(lastRequest(), expected(5, "1.0.10175.1.3.4", "", "a4", who));
        EXPECT_STREQ(m.getUserName().ptr(), who.c_str());
    }
    // From here the platform's user look-up fails through the fault hook with code 5, and the name
    // falls back to DEFAULT at the same host.
    PlatformFailNext("identity.user", 5, -1);
    XnObject m(XnMedium::CLASS_OID);
    m.setObjectName(Str("a4"));
    Str message;
    m.enable(message);
    PlatformClearFailures();
    // The host name is shared by all objects, so it is cleared for the tests that follow.
    XnObject::setLocalHostName(Str(""));
    EXPECT_EQ(lastRequest(), expected(5, "1.0.10175.1.3.4", "", "a4", "DEFAULT@hostA"));
}

TEST_F(XnObjectRequest, RefusedOperationsSendNothingAndKeepTheMessage)
{
    // Every call on a medium below returns 4, leaves the message exactly as the caller gave it,
    // and the simulator logs no request.
    XnMedium medium;
    medium.setObjectName(Str("a4"));
    const std::function<int(XnObject&, Str&)> ops[] = {
        [](XnObject& o, Str& m) { return o.print(m, 0); },
        [](XnObject& o, Str& m) { return o.reorder(Str("x"), XnObject::SCHEDULE_AFTER, m); },
        [](XnObject& o, Str& m) { return o.resubmit(Str("p2"), m); },
        [](XnObject& o, Str& m) { return o.shutdown(m, 0); },
        [](XnObject& o, Str& m) { return o.space(m); },
    };
    for (const auto& op : ops) {
        Str message("untouched");
        EXPECT_EQ(op(medium, message), 4);
        EXPECT_STREQ(message.ptr(), "untouched");
    }
    EXPECT_EQ(requestCount(), 0);
}

TEST_F(XnObjectRequest, LineFeedsInCallersTextsAreRefused)
{
    // Each case puts a line feed into one text that ends up in a request: the object, binding or
    // user name, appended attribute text, a value to set, the message of destroy, the control
    // operation and the distill file name. Sent as it is, "p1\nzOother" would add a second "zO"
    // line.
    const std::function<int(XnPrinter&, Str&)> cases[] = {
        [](XnPrinter& p, Str& m) {
            p.setObjectName(Str("p1\nzOother"));
            return p.enable(m);
        },
        [](XnPrinter& p, Str& m) {
            p.setBindingName(Str("s1\nzFno"));
            return p.enable(m);
        },
        [](XnPrinter& p, Str& m) {
            p.setUserName(Str("u\nzIroot"));
            return p.enable(m);
        },
        [](XnPrinter& p, Str& m) {
            p.appendAttributesString(Str("a = 1\nzOother"));
            return p.enable(m);
        },
        [](XnPrinter& p, Str& m) {
            p.setUniqueAttribute(attr("x", {"v\nzOother"}));
            return p.set(m);
        },
        [](XnPrinter& p, Str& m) {
            p.setUniqueAttribute(attr("1.0.10175.1.3.0.5", {"two\nlines"}));
            return p.destroy(m);
        },
        [](XnPrinter& p, Str& m) { return p.control(Str("op\nzOx"), Str("b"), m); },
        [](XnPrinter& p, Str& m) { return p.distill(Str("f\nzOx"), m); },
    };
    int n = 0;
    for (const auto& run : cases) {
        XnPrinter p;
        p.setObjectName(Str("p1"));
        p.setUserName(Str("u@h"));
        Str message;
        // Each case must fail with a message; n names the case in the failure output.
        EXPECT_NE(run(p, message), 0) << n;
        EXPECT_FALSE(message.isEmpty()) << n;
        ++n;
    }
    // No case may reach the simulator.
    EXPECT_EQ(requestCount(), 0);
}

TEST_F(XnObjectRequest, ListAttributesReadsTheRequestedOnesBack)
{
    // The 999.7 attribute names what to read back. The reply then replaces the store, so the extra
    // "other" attribute is gone afterwards, and "unknown" is kept but comes back empty.
    printer.setUniqueAttribute(
        attr("1.3.57.0.4.3.3.999.7", {"1.0.10175.1.3.2.2", "1.0.10175.1.3.0.1", "unknown"}));
    printer.setUniqueAttribute(attr("other", {"dropped"}));
    Str message;
    int count = 0;
    char* names = nullptr;
    ASSERT_EQ(printer.listAttributes(nullptr, 0, 0, count, names, message), 0) << message.ptr();
    // The names go out as one line, each in quotes, followed by the same "zg", "zs" and "zU" lines
    // that listAttributesForDisplay sends.
    EXPECT_EQ(lastRequest(),
              expected(7, PRINTER,
                       "zx1.3.57.0.4.3.3.999.7 =  \"1.0.10175.1.3.2.2\" \"1.0.10175.1.3.0.1\" "
                       "\"unknown\"\nzg\nzs1.3.57.0.4.3.6.999.5\nzU\n"));
    EXPECT_EQ(printer.getNumAttributes(), 3);
    EXPECT_EQ(firstValue(printer, "1.0.10175.1.3.2.2"), "Building 2, room 101");
    EXPECT_EQ(firstValue(printer, "1.0.10175.1.3.0.1"), "Laser printer with a \"duplex\" unit");
    EXPECT_EQ(firstValue(printer, "unknown"), "");
    EXPECT_EQ(firstValue(printer, "other"), "<missing>");
}

TEST_F(XnObjectRequest, FailedListAttributesKeepsTheAttributes)
{
    printer.setUniqueAttribute(attr("1.3.57.0.4.3.3.999.7", {"1.0.10175.1.3.2.2"}));
    printer.setUniqueAttribute(attr("kept", {"1"}));
    int count = 0;
    char* names = nullptr;

    Str message;
    // An unknown object makes the server reply with a failure: 1 is returned, the message says
    // "not found" and the store keeps both attributes.
    printer.setObjectName(Str("nosuch"));
    EXPECT_EQ(printer.listAttributes(nullptr, 0, 0, count, names, message), 1);
    EXPECT_NE(std::string(message.ptr()).find("not found"), std::string::npos) << message.ptr();
    EXPECT_EQ(printer.getNumAttributes(), 2);
    EXPECT_EQ(firstValue(printer, "kept"), "1");

    // With the simulator stopped, the connection itself fails; the result is again 1 and the store
    // is again left as it was.
    sim.stop();
    message = "";
    printer.setObjectName(Str("p1"));
    EXPECT_EQ(printer.listAttributes(nullptr, 0, 0, count, names, message), 1);
    EXPECT_EQ(printer.getNumAttributes(), 2);
    EXPECT_EQ(firstValue(printer, "kept"), "1");
}

TEST_F(XnObjectRequest, ListReplyOfSeveralObjectsBecomesObjects)
{
    XnPrinter all;
    all.setUserName(Str("u@h"));
    // No object name is set, so the request names no object and the reply lists both printers of
    // the data, p1 and p2.
    all.setUniqueAttribute(attr("1.3.57.0.4.3.3.999.7", {"1.0.10175.1.3.2.0", "enabled"}));
    Str reply, message;
    ASSERT_EQ(all.listAttributesForDisplay(reply, message), 0) << message.ptr();
    SimpleStorage<XnObject*> found;
    // appendObjects turns the reply text into new objects, one per object in the reply, holding
    // the requested attributes; found holds the pointers, and the loop deletes each one.
    ASSERT_EQ(all.appendObjects(attr("1.3.57.0.4.3.3.999.7", {"1.0.10175.1.3.2.0", "enabled"}),
                                reply, found),
              0);
    ASSERT_EQ(found.getNumElems(), 2);
    for (int i = 1; i <= 2; ++i) {
        XnObject* o = nullptr;
        // getNthElem counts from 1.
        found.getNthElem(i, o);
        EXPECT_EQ(firstValue(*o, "1.0.10175.1.3.2.0"), i == 1 ? "p1" : "p2");
        EXPECT_EQ(firstValue(*o, "enabled"), "true");
        EXPECT_EQ(o->getNumAttributes(), 2);
        delete o;
    }
}

TEST_F(XnObjectRequest, CallersConnectionServesOneMessageAndStaysOpen)
{
    // The using declarations make the protected members callable from the test.
    struct Caller : XnPrinter {
        using XnObject::createControlFile;
        using XnObject::makeClient;
        using XnObject::sendCommand;
    } caller;
    caller.setUserName(Str("u@h"));
    caller.setObjectName(Str("p1"));
    Str text, out, message;
    ASSERT_EQ(caller.createControlFile(XnObject::XN_LS,
                                       Str("zx1.3.57.0.4.3.3.999.7 = \"1.0.10175.1.3.2.0\"\nzg\n"),
                                       text, message),
              0);
    // makeClient opens a connection of the caller's own and reports any failure in message.
    XnClient* client = caller.makeClient(message);
    ASSERT_NE(client, nullptr) << message.ptr();
    // Given the caller's client, sendCommand returns after the first reply message, which holds
    // the one requested value.
    EXPECT_EQ(caller.sendCommand(text, out, message, client), 0);
    EXPECT_STREQ(out.ptr(), "1.0.10175.1.3.2.0 = \"p1\"\n");
    // The end message is still to come on the same connection.
    EXPECT_EQ(client->waitForResponse(out, message), 0);
    // The connection belongs to the caller, which deletes it.
    delete client;
}

TEST_F(XnObjectRequest, JobListReplyBecomesJobsWithTheirDocuments)
{
    XnJob query;
    query.setUserName(Str("u@h"));
    // Two names to read: one read on the jobs and one read on their documents, so the reply
    // carries both levels.
    const AttributeString requested =
        attr("1.3.57.0.4.3.3.999.7", {"1.0.10175.1.3.1.0", "1.0.10175.1.3.15.0"});
    query.setUniqueAttribute(requested);
    Str reply, message;
    ASSERT_EQ(query.listAttributesForDisplay(reply, message), 0) << message.ptr();
    SimpleStorage<XnObject*> found;
    ASSERT_EQ(query.appendJobObjects(requested, reply, found), 0) << reply.ptr();
    ASSERT_EQ(found.getNumElems(), 2);
    // The data holds two documents for job 1 and one for job 2. The last document's value equals
    // that count, so the test checks that the documents are attached to the right job and kept in
    // order.
    const int documents[] = {2, 1};
    for (int i = 1; i <= 2; ++i) {
        XnObject* o = nullptr;
        found.getNthElem(i, o);
        // appendJobObjects makes XnJob objects, which the caller owns and deletes.
        XnJob* job = dynamic_cast<XnJob*>(o);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(firstValue(*job, "1.0.10175.1.3.1.0"), std::to_string(i));
        ASSERT_EQ(job->getNumDocuments(), documents[i - 1]);
        XnDocument last;
        job->getNthDocument(job->getNumDocuments(), last);
        EXPECT_EQ(firstValue(last, "1.0.10175.1.3.15.0"), std::to_string(documents[i - 1]));
        delete job;
    }
}

TEST_F(XnObjectRequest, DceLineFollowsTheCallersDceIdentity)
{
    // The DCE glue stand-in answers the identity from XNWINDCE_DCE_ID; a server on this
    // machine gets no impersonation context, so no "zD" line.
    const struct {
        const char* id;
        const char* line;
    } rows[] = {
        {nullptr, "zx1.3.57.0.4.2.7.0.5 = 1.3.57.0.4.3.6.999.7\n"},
        {"cell/alice", "zx1.3.57.0.4.2.7.0.5 = 1.3.57.0.4.3.6.999.6 1.3.57.0.4.2.7.0.4 = "
                       "cell/alice\n"},
    };
    for (const auto& row : rows) {
        // setenv and unsetenv are POSIX calls; the variable is removed after each call, so the
        // next row and later tests start without it.
        if (row.id)
            setenv("XNWINDCE_DCE_ID", row.id, 1);
        Str message;
        EXPECT_EQ(printer.enable(message), 0) << message.ptr();
        unsetenv("XNWINDCE_DCE_ID");
        std::string file;
        for (const std::string& line : sim.log()) {
            if (line.rfind("request ", 0) == 0)
                file = line.substr(line.find("file=") + 5);
        }
        const std::string text = sim.readRecord(file);
        // The DCE lines are compared as they were received: everything from the "zC" line up to
        // "zI", with code byte 5 for enable.
        EXPECT_EQ(text.substr(0, text.find("zI")), std::string("zC\x05\n") + row.line);
    }
    // An identity holding a line feed makes enable return 316 without sending anything.
    setenv("XNWINDCE_DCE_ID", "cell/alice\nzOother", 1);
    const int before = requestCount();
    Str message;
    EXPECT_EQ(printer.enable(message), 316);
    unsetenv("XNWINDCE_DCE_ID");
    EXPECT_EQ(requestCount(), before);
}

// Values come back from the server as they were set: backslashes, "#" and both quotes
// included, whether the value is quoted in the reply or not. (A backslash right before a quote
// or at the end of a quoted value cannot: the reader of the reply keeps escaped backslashes.)
TEST_F(XnObjectRequest, ValuesRoundTripThroughTheServerUnchanged)
{
    const char* values[] = {
        "C:\\tmp\\a.txt",       "two \\\\ backslashes", "hash # and \\# escaped",
        "say \"hi\" and 'bye'", "plain",
    };
    for (const char* value : values) {
        SCOPED_TRACE(value);
        // One object sets the value and another reads it, so what is compared is what the server
        // sent back.
        XnPrinter set;
        set.setObjectName(Str("p1"));
        set.setUniqueAttribute(attr("1.0.10175.1.3.0.1", {value}));
        Str message;
        ASSERT_EQ(set.set(message), 0) << message.ptr();

        XnPrinter check;
        check.setObjectName(Str("p1"));
        check.setUniqueAttribute(attr("1.3.57.0.4.3.3.999.7", {"1.0.10175.1.3.0.1"}));
        int count = 0;
        char* names = nullptr;
        ASSERT_EQ(check.listAttributes(nullptr, 0, 0, count, names, message), 0) << message.ptr();
        EXPECT_EQ(firstValue(check, "1.0.10175.1.3.0.1"), value);
    }
}

} // namespace
