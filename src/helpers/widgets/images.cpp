#include "helpers/widgets/images.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initImageResource()
{
    Q_INIT_RESOURCE(orvik);
}

void loadImages()
{
    static const bool loaded = (initImageResource(), true);
    Q_UNUSED(loaded);
}
