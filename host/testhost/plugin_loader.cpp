/*
 * Turns a path into a callable mexFunction through LoadLibrary on Windows and dlopen elsewhere;
 * the library handle is never closed, because the address returned points into the library.
 */
#include "plugin_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

StandinEntry load_plugin(const std::string& path, std::string* problem)
{
#if defined(_WIN32)
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) {
        *problem = "LoadLibrary failed for " + path + " (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    FARPROC entry = GetProcAddress(library, "mexFunction");
    if (entry == nullptr) {
        *problem = path + " exports no mexFunction";
        return nullptr;
    }
    return reinterpret_cast<StandinEntry>(reinterpret_cast<void*>(entry));
#else
    // RTLD_NOW makes an unresolved symbol fail here instead of during a case, and RTLD_LOCAL keeps
    // one plug-in's symbols from resolving another's.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        *problem = dlerror();
        return nullptr;
    }
    void* entry = dlsym(library, "mexFunction");
    if (entry == nullptr) {
        *problem = path + " exports no mexFunction";
        return nullptr;
    }
    return reinterpret_cast<StandinEntry>(entry);
#endif
}
