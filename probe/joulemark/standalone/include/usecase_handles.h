// The eight functions of the library behind their C exports: each context
// lives in a block after its kind's magic, and only the blocks this library
// made and has not destroyed are handles. Every other pointer is refused
// with -1 before anything is read through it, and nothing is printed.
#pragma once

#include "joulemarkstandalone.h"

namespace Joulemark {

constexpr uint32_t kJoulemarkMagic = 0x1234;
constexpr uint32_t kProdtestMagic = 0x1235;

int JoulemarkCreate(const JoulemarkConfig* config, void** handle);
int JoulemarkDestroy(void* handle);
int JoulemarkRun(void* handle);
int JoulemarkStop(void* handle);

int ProdtestCreate(const ProdtestConfig* config, void** handle);
int ProdtestDestroy(void* handle);
int ProdtestRun(void* handle);
int ProdtestStop(void* handle);

}  // namespace Joulemark
