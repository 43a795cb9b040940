// What the plug-in entry points need of the desktop: the message box and the destination
// dialogs of a fax or an e-mail job. The entry points run in an outside host's process, so these
// start the desktop on first use.
#pragma once

#include <string>

#include "WinTypes.h"

// Dialog templates of luzeph's resources.
enum { FAX_DIALOG = 160, EMAIL_DIALOG = 161 };

// What the user typed into a destination dialog: six fields of at most 511 characters each,
// in the order of the dialog's fields (fax: number, subject, recipient's name and company,
// sender's name, call-back number; e-mail: to, from, subject, text).
struct DestinationFields {
    enum { FIELDS = 6, FIELD_SIZE = 512 };
    WCHAR field[FIELDS][FIELD_SIZE] = {};
};

// Shows text in a box titled "LumaSet" with no owner, brought to the foreground.
void pluginMessageBox(const std::u16string& text);

// Runs the fax or e-mail dialog modally over fields: 1 when it ended with OK, 0 on Cancel.
int runDestinationDialog(int templateId, DestinationFields& fields);
