#include "CallbackData.h"

// The record is plain data; this file keeps the header compiled on its own.
