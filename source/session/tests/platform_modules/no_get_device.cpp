// A platform library that exports no GetDevice.
#include "platform/export.h"

QX_EXPORT_C int NoGetDevice_Marker()
{
    return 0;
}
