// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <dlfcn.h>

// Libraries that only some paths need are opened when first needed rather than linked: Fenlo
// runs all day, and what it maps at start it keeps for good.
namespace LateLibrary {

// The library by its run-time name, or null when it is not installed. It stays loaded.
inline void *open(const char *soname)
{
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

// Points `function` at `library`'s `name` (or one of its dependencies'); false when missing.
template <typename Function> bool bind(void *library, Function *&function, const char *name)
{
    function = reinterpret_cast<Function *>(dlsym(library, name));
    return function != nullptr;
}

} // namespace LateLibrary
