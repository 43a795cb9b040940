// The DCE login utility's own resources ("dceloginres.dll"): its dialog and its French strings.
#include "StringTable.h"

namespace
{

// Ids 1 to 3 give the dialog's two labels and its caption; 4 and 5 give the failure box's caption
// and text.
const StringResource strings[] = {
    {1, "Nom utilisateur :"},
    {2, "Mot de passe :"},
    {3, "Connexion à Lumaset Vuzedi"},
    {4, "Echec de la connexion à Lumaset Vuzedi."},
    {5, "Lumaset Vuzedi n'a pas réussi à vous connecter à DCE. Motif signalé par DCE :\n"},
};

// Template 102 matches CDceLoginDlg::IDD, and controls 1000 to 1003 match its IDC_ constants;
// buttons 1 and 2 are IDOK and IDCANCEL.
const DialogResource dialogs[] = {
    {102, R"tpl(caption "Connexion à Lumaset"
size 220 80
static 1000    7  10  75  10 ""
edit   1002   85   8 128  12 "" limit=255
static 1001    7  28  75  10 ""
edit   1003   85  26 128  12 "" limit=255
button    1  108  58  50  14 "OK" default
button    2  163  58  50  14 "Annuler"
)tpl"},
};

} // namespace

XN_DIALOG_AND_STRING_TABLES_ENTRY(dialogs, strings)
