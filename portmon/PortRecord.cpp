/*
 * Frees a port record at one of two depths: the end of a document, which keeps the port, or the
 * end of the port itself.
 */
#include "PortRecord.h"

#include "Spooler.h"

void FreePortRecord(PortRecord* record, bool keepPort)
{
    if (!record)
        return;
    if (record->spoolFile) {
        std::fclose(record->spoolFile);
        record->spoolFile = nullptr;
    }
    if (record->printer) {
        ClosePrinter(record->printer);
        record->printer = nullptr;
    }
    record->spoolFilePath.reset();
    record->documentName.reset();
    record->printerName.reset();
    record->jobOwner.reset();
    record->writeFailed = false;
    record->writeError = 0;
    if (keepPort)
        return;
    // Deleting the record also frees the port's own strings through their owners.
    delete record;
}
