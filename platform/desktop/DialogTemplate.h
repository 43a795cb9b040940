// Dialog templates: our own compact text that a resource library hands out as its RT_DIALOG
// resource (GetResourceData). One item a line; "#" starts a comment line; texts are in double
// quotes with \" and \\ escapes:
//
//   caption "Job Settings - General"
//   size 250 160                      width and height in dialog units (4 x 8 per character)
//   static   -1   7  9  60 10 "Job name:"
//   edit   2017  70  7 170 12 "" limit=255
//   medit  2020   7 20 236 60 "" limit=4094          multi-line edit
//   check  2051   7 60 200 10 "Do not show this dialog again"
//   button 2022 190 40  50 14 "Browse..."            (add "default" for the default button)
//   combo  2037  70 30  60 80 "" items="year|30 days|day|hour|minute"
//   list   1001   7  7 236 90 "" columns="Name:80|Host:60" options="single editlabels"
//   group    -1   5  5 240 50 "Start"
//   icon     -1   7  7  20 20 "130"                   an icon by its resource number
//
// Every control line is: kind id x y width height "text" and then name=value options. The
// layer lays the controls out at these places; kinds, ids, limits and items are what the
// dialog's code relies on, so a template that names an unknown kind or repeats an id is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class ControlKind { Static, Edit, MultiEdit, Check, Button, Combo, List, Group, Icon };

struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int id = -1;
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;
    int limit = 0; // characters an edit takes; 0 for the control's own maximum
    bool isDefault = false;
    bool disabled = false;
    std::vector<std::string> items;   // combo box items, in order
    std::vector<std::string> columns; // list view columns as "title:width"
    std::string options;              // list view options ("single", "editlabels" ...)
};

struct DialogTemplate {
    unsigned id = 0;
    std::string caption;
    int width = 0, height = 0;
    std::vector<ControlTemplate> controls;

    const ControlTemplate* control(int id) const;
};

// Parses template text; false with a message naming the line when it is malformed.
bool parseDialogTemplate(std::string_view text, DialogTemplate& out, std::string& error);

// The kind's name as templates and the UI log write it ("edit", "combo" ...).
const char* controlKindName(ControlKind kind);
