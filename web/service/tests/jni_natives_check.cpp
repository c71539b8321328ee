// The service's declarations of the natives beside the header javac makes
// from the host's class: a native whose signature differs is a conflicting
// declaration of a C function, and the build stops here.
#include "web_java_natives.h"

#include "com_qx_dbgtrc_webapp_WebScopeInterface.h"
