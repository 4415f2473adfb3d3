#include "engine/render/RFlare.h"

void RFlare::Update(f32) {}
void RFlare::Draw() {}
