// A decoder library that loads but does not export CreateFmtrIn.
#include "platform/export.h"

QX_EXPORT_C void DestroyFmtrIn(void*) {}
