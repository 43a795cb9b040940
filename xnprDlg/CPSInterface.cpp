/*
 * Implements DisplayPS. It runs the modal property sheet for a job record and copies the edited
 * values back into the record only when the user confirms with OK.
 */
#include "CPSInterface.h"

#include "CPropSheet.h"
#include "DeskResources.h"

namespace
{

// The library's application object; it names the library's message boxes.
#ifdef XN_WIDE_CHARS
CWinApp theApp("xnprDlg");
#else
CWinApp theApp("xnprDlg95");
#endif

} // namespace

CPSInterface::CPSInterface() = default;
CPSInterface::CPSInterface(const CPSInterface&) = default;
CPSInterface& CPSInterface::operator=(const CPSInterface&) = default;
CPSInterface::~CPSInterface() = default;

int CPSInterface::DisplayPS(HINSTANCE module, job_tag* job)
{
    if (!job)
        return 0;
    if (module)
        AfxSetResourceHandle(module);
    CPropSheet sheet(job);
    const INT_PTR answer = sheet.DoModal();
    if (answer == -1)
        return -1;
    if (answer != IDOK)
        return 0;
    // Only reached on OK, so a cancelled or failed sheet leaves the record untouched.
    sheet.StoreToJob();
    return 1;
}
