// Calls of a shared library that only some runs need, looked up when the
// first of them is needed, each with the type its own header gives. A file
// lists its calls as an X-macro and makes its record and its load of them:
//   struct Calls { LIST(PIXNAB_CALL_SLOT) };
//   void* library = dlopen(...);
//   return library != nullptr LIST(PIXNAB_CALL_LOOKUP);
// A library that lacks any of them is taken as missing.
#pragma once

#include <dlfcn.h>

namespace native {

template <typename Call>
bool LookUpCall(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

}  // namespace native

#define PIXNAB_CALL_SLOT(name) decltype(&::name) name = nullptr;
#define PIXNAB_CALL_LOOKUP(name) &&native::LookUpCall(library, #name, calls.name)
