// Marks what a module exports. Everything else is hidden (the build uses
// -fvisibility=hidden), so each module keeps its own module-wide state.
#pragma once

#define QX_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define QX_EXTERN_C extern "C"
#else
#define QX_EXTERN_C
#endif

// A factory or API function exported with C linkage.
#define QX_EXPORT_C QX_EXTERN_C QX_EXPORT
