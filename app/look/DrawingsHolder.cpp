/*
 * Gives the one shared lock and instance pointer their storage.
 */
#include "app/look/DrawingsHolder.h"

namespace vm_app::brand
{

DrawingsHolder drawingsHolder;

} // namespace vm_app::brand
