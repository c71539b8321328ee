// The program-image reader library ImageFetch: its readers read a CPU's
// program from the program files named to them. The session loads the
// library by name and binds the two entries below.
//
// The stand-in's reader serves the bytes of its files as program memory:
// the address is the offset in the file, and a read goes to the first file,
// in the order they were named, that holds the address. Its byte-order value
// is 0 (little-endian). The reads that stand in reserved places answer false.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "program_data_source.h"

// A new reader with no file, owned by the caller until DestroyPrgDataSrc;
// null when it cannot be made (and while the environment variable
// IMAGEFETCH_TEST_CREATE is "null").
QX_EXPORT_C Qx::Kel::Trace::CProgramDataSourceCoffIF* CreatePrgDataSrc();
using CreatePrgDataSrc_t = Qx::Kel::Trace::CProgramDataSourceCoffIF* (*)();
// Ends a reader of this library; null does nothing.
QX_EXPORT_C void DestroyPrgDataSrc(Qx::Kel::Trace::CProgramDataSourceCoffIF* reader);
using DestroyPrgDataSrc_t = void (*)(Qx::Kel::Trace::CProgramDataSourceCoffIF*);

// Test controls. Readers made and destroyed since the library was loaded.
QX_EXPORT_C int ImageFetchTest_ReadersMade();
QX_EXPORT_C int ImageFetchTest_ReadersDestroyed();
// The file names of the reader made last, while it lives, one a line in the
// order named ("" when it is gone); valid until the next call.
QX_EXPORT_C const char* ImageFetchTest_LiveFileNames();
// The resolve option the reader made last was given; -1 when none or gone.
QX_EXPORT_C int ImageFetchTest_LiveResolveOption();
using ImageFetchTest_Count_t = int (*)();
using ImageFetchTest_Text_t = const char* (*)();
