// The destination dialogs of a fax (160) and an e-mail (161) port, from the resource library:
// what the job is sent to, asked before every attempt.
#pragma once

#include <string>
#include <vector>

enum { FAX_DIALOG = 160, EMAIL_DIALOG = 161 };

// The fields of one dialog in its control order (fax: number, subject, recipient's name and
// company, sender's name, call-back number; e-mail: to, from, subject, text), each at most
// 511 characters. They keep what the user last entered, which a dialog shown again offers.
struct DestinationFields {
    std::vector<std::string> field;
};

enum DestinationAnswer { DESTINATION_GIVEN, DESTINATION_CANCELLED, DESTINATION_NOT_SHOWN };

// Runs the dialog modally over fields: given on OK (the required fields filled in), cancelled
// by the user, or not shown at all (no template).
DestinationAnswer runDestinationDialog(int templateId, DestinationFields& fields);
