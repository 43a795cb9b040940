#include "LinePrinterRoute.h"

bool sendToLinePrinter(const LinePrinterJob&)
{
    return false;
}
