/*
 * Shows a Qt file dialog in place of the Windows open/save dialog. It turns a filter string of
 * '|'-separated label and pattern pairs into Qt name filters and applies the OFN_ path checks.
 * DoModal builds and runs the dialog inside UiCall and hands it to runAnswerLater under the key
 * "file", so a script step can cancel it or supply a path that must pass acceptable. The outcome
 * is stored in m_path, which stays empty for any result but IDOK.
 */
#include "CFileDialog.h"

#include "DeskInternal.h"
#include "UiThread.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace
{

// "Text (*.txt)|*.txt|All Files (*.*)|*.*||" as Qt name filters "Text (*.txt)", "All Files (*)".
QStringList nameFilters(const std::string& filter)
{
    // Parts alternate label and patterns. Example: "Text (*.txt)|*.txt|All Files (*.*)|*.*||"
    // splits into six parts and gives "Text (*.txt)" and "All Files (*)"; the empty fifth part,
    // from the trailing "||", stops the loop.
    QStringList parts = toQ(filter).split('|');
    QStringList result;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString label = parts[i];
        // The label's own parenthesised patterns are cut off so the list is written once, from the
        // pattern part; a label starting with '(' is kept whole because paren must be above 0.
        int paren = label.indexOf('(');
        if (paren > 0)
            label = label.left(paren).trimmed();
        QString patterns = parts[i + 1];
        // Windows separates patterns with ';' and Qt with spaces, so "*.h;*.cpp" becomes "*.h
        // *.cpp"; "*.*" becomes "*" so that names without a dot still match.
        patterns.replace(';', ' ');
        patterns.replace("*.*", "*");
        result << label + " (" + patterns + ")";
    }
    return result;
}

std::string slashes(std::string path)
{
    // Backslash separators become '/' so that QFileInfo can split the folder from the name.
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

} // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName,
                         DWORD flags, const char* filter, CWnd* parent)
    : m_flags(flags), m_open(openFileDialog != FALSE), m_defaultExt(defaultExt ? defaultExt : ""),
      m_fileName(fileName ? slashes(fileName) : ""), m_filter(filter ? filter : ""),
      m_parent(parent)
{
}

bool CFileDialog::acceptable(const std::string& path) const
{
    // An empty path is refused whatever the flags.
    if (path.empty())
        return false;
    QFileInfo info(toQ(path));
    // With OFN_FILEMUSTEXIST, a folder is refused just as a missing file is.
    if ((m_flags & OFN_FILEMUSTEXIST) && (!info.exists() || info.isDir()))
        return false;
    // OFN_PATHMUSTEXIST checks only the containing folder, so a new file name in an existing
    // folder passes.
    if ((m_flags & OFN_PATHMUSTEXIST) && !info.dir().exists())
        return false;
    return true;
}

INT_PTR CFileDialog::DoModal()
{
    // With no usable display nothing is built and -1 is returned, never IDCANCEL.
    if (!UiAvailable())
        return -1;
    return UiCall([this]() -> INT_PTR {
        QFileDialog dialog(ownerWidget(m_parent));
        // The Qt widget dialog is an ordinary QDialog of this process, so exec, done and reject
        // below control it directly.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode((m_flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                          : QFileDialog::AnyFile);
        if (!m_defaultExt.empty())
            dialog.setDefaultSuffix(toQ(m_defaultExt));
        QStringList filters = nameFilters(m_filter);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        QFileInfo start(toQ(m_fileName));
        // With an empty initial name Qt's default folder is kept. A name ending in '/' gives an
        // empty fileName, so only the folder is set.
        if (!m_fileName.empty()) {
            dialog.setDirectory(start.path());
            if (start.fileName() != "." && !start.fileName().isEmpty())
                dialog.selectFile(start.fileName());
        }
        UiLog("file shown " + UiQuote(fromQ(dialog.directory().path())) + " " +
              UiQuote(m_filter));
        bool ended = false;
        // finished sets ended; this is the predicate through which runAnswerLater learns that the
        // dialog is gone.
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&ended](int) { ended = true; });
        std::string chosen;
        bool notShown = false;
        runAnswerLater(
            &dialog, "file", [&ended] { return ended; },
            [this, &dialog, &chosen](const UiStep& step) {
                if (step.verb == "cancel") {
                    dialog.reject();
                    return true;
                }
                if (step.verb != "path")
                    return false;
                std::string path = slashes(step.text);
                QFileInfo info(toQ(path));
                // The default extension is added only when the name has no suffix and the bare
                // name does not exist. With defaultExt "txt", "notes" becomes "notes.txt", but an
                // existing file "notes" is kept.
                if (!m_defaultExt.empty() && info.suffix().isEmpty() && !info.exists())
                    path += "." + m_defaultExt;
                // A refused path returns false and the dialog stays open.
                if (!acceptable(path))
                    return false;
                chosen = path;
                static_cast<QDialog&>(dialog).done(QDialog::Accepted);
                return true;
            },
            [&dialog, &notShown] {
                notShown = true;
                dialog.reject();
            });
        int result = dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
        // exec reports Rejected when the dialog was never seen; -1 replaces IDCANCEL so a caller
        // does not take it for a person's Cancel.
        if (notShown)
            result = -1;
        // A scripted path is already in chosen; a person's choice is read from the dialog instead.
        if (result == IDOK && chosen.empty() && !dialog.selectedFiles().isEmpty())
            chosen = fromQ(dialog.selectedFiles().front());
        m_path = result == IDOK ? chosen : std::string();

        UiLog("file ended " + std::to_string(result) + " " + UiQuote(m_path));
        return result;
    });
}
