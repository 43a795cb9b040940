// The numbers of the desktop class library that the system's windows speak in: button and
// answer ids, message box styles, notification codes, list view, file dialog, property sheet
// and help flags. The values are the Windows ones, so code and scripts read as on Windows.
#pragma once

#include "WinTypes.h"

#include <cstdint>

using LPARAM = std::intptr_t;
using WPARAM = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;

// Button ids and message box answers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDHELP 9
// The desktop class library's help command, which some dialogs give their Help button.
#define ID_HELP 57670
#define IDC_STATIC (-1)

// Message box styles: buttons, icon, default button, modality.
#define MB_OK 0x0u
#define MB_OKCANCEL 0x1u
#define MB_ABORTRETRYIGNORE 0x2u
#define MB_YESNOCANCEL 0x3u
#define MB_YESNO 0x4u
#define MB_RETRYCANCEL 0x5u
#define MB_TYPEMASK 0xFu
#define MB_ICONHAND 0x10u
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x20u
#define MB_ICONEXCLAMATION 0x30u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x40u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0xF0u
#define MB_DEFBUTTON1 0x000u
#define MB_DEFBUTTON2 0x100u
#define MB_DEFBUTTON3 0x200u
#define MB_DEFMASK 0xF00u
#define MB_APPLMODAL 0x0000u
#define MB_SYSTEMMODAL 0x1000u
#define MB_TASKMODAL 0x2000u
#define MB_SETFOREGROUND 0x10000u
#define MB_TOPMOST 0x40000u

// Command notification codes (OnCommand's code).
#define BN_CLICKED 0u
#define EN_SETFOCUS 0x0100u
#define EN_KILLFOCUS 0x0200u
#define EN_CHANGE 0x0300u
#define EN_MAXTEXT 0x0501u
#define CBN_SELCHANGE 1u
#define CBN_DBLCLK 2u
#define CBN_SETFOCUS 3u
#define CBN_KILLFOCUS 4u
#define CBN_EDITCHANGE 5u
#define CB_ERR (-1)

// List view notification codes (OnNotify's code).
#define NM_CLICK (-2)
#define NM_DBLCLK (-3)
#define NM_RETURN (-4)
#define NM_RCLICK (-5)
#define LVN_ITEMCHANGED (-101)
#define LVN_BEGINLABELEDIT (-105)
#define LVN_ENDLABELEDIT (-106)
#define LVN_COLUMNCLICK (-108)
#define LVN_GETDISPINFO (-150)

// List view item states, search flags, column formats and item masks.
#define LVIS_FOCUSED 0x1u
#define LVIS_SELECTED 0x2u
#define LVNI_ALL 0x0u
#define LVNI_FOCUSED 0x1u
#define LVNI_SELECTED 0x2u
#define LVCFMT_LEFT 0
#define LVCFMT_RIGHT 1
#define LVCFMT_CENTER 2
#define LVIF_TEXT 0x1u
#define LVIF_IMAGE 0x2u
#define LVIF_PARAM 0x4u
#define LVIF_STATE 0x8u
// An item text that the list asks its owner for (LVN_GETDISPINFO) whenever it is drawn.
#define LPSTR_TEXTCALLBACK (reinterpret_cast<LPSTR>(static_cast<std::intptr_t>(-1)))

// Open-file dialog flags.
#define OFN_READONLY 0x1u
#define OFN_OVERWRITEPROMPT 0x2u
#define OFN_HIDEREADONLY 0x4u
#define OFN_NOCHANGEDIR 0x8u
#define OFN_PATHMUSTEXIST 0x800u
#define OFN_FILEMUSTEXIST 0x1000u

// Property sheet and page flags.
#define PSH_NOAPPLYNOW 0x80u
#define PSH_HASHELP 0x200u
#define PSP_HASHELP 0x20u

// Help commands: HTML Help and WinHelp.
#define HH_DISPLAY_TOPIC 0x0u
#define HH_HELP_CONTEXT 0xFu
#define HELP_CONTEXT 0x1u
#define HELP_QUIT 0x2u
#define HELP_CONTENTS 0x3u
#define HELP_INDEX 0x3u
#define HELP_FINDER 0xBu

#define SW_HIDE 0
#define SW_SHOW 5
