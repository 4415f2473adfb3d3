#include "engine/render/OAM_Class.h"

void OAM_Class::Clear() {}
void OAM_Class::Flush() {}
void OAM_Class::Add(RTexture*, const RMatrix*, u32, s16, s32) {}
