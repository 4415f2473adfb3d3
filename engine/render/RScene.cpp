#include "engine/render/RScene.h"

void RScene::SetAlpha(u8) {}
void RScene::DrawFirstMesh() {}
