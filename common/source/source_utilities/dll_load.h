// The bare form of binding a library by name, for code that binds a single
// function (the platform log binding among others).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Loads the library under its name as given (the platform adds ".so" to a
// base name); null on failure.
void* dll_load(const char* file);

// The export of that exact name, else the same name with a leading "_";
// null when both are absent.
void* dll_symbol(void* module, const char* name);

#ifdef __cplusplus
}
#endif
