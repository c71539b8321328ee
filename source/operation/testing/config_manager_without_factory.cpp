// A configuration-manager library that lacks its factory, for the tests of
// what a module does with one.
#include "device_config_manager.h"

QX_EXPORT_C void DestroyDeviceConfigManager(Qx::Kel::Trace::CDeviceConfigManager* manager)
{
    delete manager;
}
