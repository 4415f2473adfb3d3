#include "engine/render/View.h"

void View::Init(const RMatrix*) {}
