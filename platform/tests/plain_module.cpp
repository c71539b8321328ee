// A module with a plain and an underscored export, for the loader tests.
#include "platform/export.h"

QX_EXPORT_C int QxTestModuleAnswer()
{
    return 42;
}

QX_EXPORT_C int _QxTestUnderscoredOnly()
{
    return 7;
}
