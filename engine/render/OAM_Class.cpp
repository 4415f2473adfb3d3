#include "engine/render/OAM_Class.h"

void OAM_Class::Clear() {}
void OAM_Class::Flush() {}
