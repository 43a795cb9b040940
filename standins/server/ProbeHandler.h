// Answers the binding's probes: 25 (alive, locale code), 28 (DCE binding), 29 (interface
// version), each with one output text and the end message.
#pragma once

#include <string>

#include "RequestHandler.h"

struct ProbeAnswers {
    int locale = 3;         // "en_US"
    std::string dceBinding; // empty: the server has none and says so as error text
    int interfaceVersion = 1;
};

class ProbeHandler : public RequestHandler
{
public:
    explicit ProbeHandler(ProbeAnswers answers) : answers(std::move(answers)) {}
    bool handle(const SimRequest& request, ServerSession& session) override;

private:
    ProbeAnswers answers;
};

// Takes every request: the end message alone.
class EndHandler : public RequestHandler
{
public:
    bool handle(const SimRequest& request, ServerSession& session) override;
};
