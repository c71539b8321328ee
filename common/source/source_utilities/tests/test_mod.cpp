// A module that exports GetLogger only under the underscored name, as some
// toolchains decorate C exports, for the binding tests.
#include "platform/export.h"

QX_EXPORT_C int _GetLogger()
{
    return 42;
}
