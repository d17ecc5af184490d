#include "jpegdecodes.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>

namespace {

std::atomic<int> g_decodes{0};

} // namespace

int jpegDecodes()
{
    return g_decodes.load();
}

// libjpeg's entry is `boolean jpeg_start_decompress(j_decompress_ptr)`, its
// boolean an int. Only the JPEG plugin calls it, after it loaded libjpeg.
extern "C" int jpeg_start_decompress(void* info)
{
    using Entry = int (*)(void*);
    static const Entry real = [] {
        void* library = dlopen("libjpeg.so.62", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<Entry>(dlvsym(library, "jpeg_start_decompress", "LIBJPEG_6.2")) : nullptr;
    }();
    if (!real)
        std::abort();
    ++g_decodes;
    return real(info);
}
