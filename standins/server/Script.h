// The answers a test asks the simulator to give, read from a small text file.
//
//   connect nak-job|nak-control|close|stall   fault on every connection, before the request
//   rule any | rule command N | rule contains TEXT
//     out TEXT        output text (type 1)          err TEXT   error text (type 2)
//     cmd TEXT        a command to run (type 6)     raw HEX    bytes sent as they stand
//     file T NAME     file request of type 3, 4 or 5; the upload is received and recorded
//     ask T NAME      the same request, but no upload is awaited
//     readbyte        reads one byte from the client into the log
//     readframe       takes one frame from the client without answering it
//     end | close | stall
//     again           the rule's actions before it once more, and so on for ever, until a step
//                     fails (the client has gone): a server whose reply never ends
//
// The first rule whose condition holds answers a request; a rule without end, close or stall
// ends with the end message. Texts take the escapes \n \t \\ \0 and \xHH. Lines starting
// with "#" are comments.
#pragma once

#include <string>
#include <vector>

#include "ServerSession.h"

struct ScriptAction {
    enum Kind {
        Out,
        Err,
        Cmd,
        Raw,
        File,
        Ask,
        ReadByte,
        ReadFrame,
        End,
        Close,
        Stall,
        Again
    } kind = End;
    int fileType = 0;
    std::string text;
};

struct ScriptRule {
    enum Condition { Any, Command, Contains } condition = Any;
    int command = -1;
    std::string contains;
    std::vector<ScriptAction> actions;

    bool matches(const SimRequest& request) const;
};

struct Script {
    ConnectFault connectFault = ConnectFault::None;
    std::vector<ScriptRule> rules;

    // A missing file is an empty script. Lines that make no sense are reported in error.
    static Script load(const std::string& path, std::string& error);
    static Script parse(const std::string& text, std::string& error);
};
