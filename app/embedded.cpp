// Embedded file lookup over the generated table.
#include "app/embedded.h"

#include <cstring>

#include "app/embedded_table.h"

EmbeddedFile embedded_file(const char* name) {
    for (const EmbeddedTableEntry* e = embedded_table; e->name; ++e) {
        if (std::strcmp(e->name, name) == 0) return {e->data, e->len};
    }
    return {nullptr, 0};
}
