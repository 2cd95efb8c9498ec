// The custom resource tables of a resource instance (the language library
// loaded as data, or the program), as byte spans. Win32 resources are
// read-only and stay mapped as long as their module.
#pragma once

#include <windows.h>

#include "app/settings/settings.h"

class ResInstance : public PrefResources {
public:
    HINSTANCE instance;
    explicit ResInstance(HINSTANCE i) : instance(i) {}
    bool find(const char *type, const char *name, PrefSpan *out) override
    {
        HRSRC r = instance ? FindResourceA(instance, name, type) : nullptr;
        HGLOBAL h = r ? LoadResource(instance, r) : nullptr;
        const void *p = h ? LockResource(h) : nullptr;
        if (!p) return false;
        out->data = (const uint8_t *)p;
        out->size = SizeofResource(instance, r);
        return true;
    }
};
