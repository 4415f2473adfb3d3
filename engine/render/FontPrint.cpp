#include "engine/render/FontPrint.h"

void FontPrint::ResetAll() {}
void FontPrint::UpdateAll(f32) {}
