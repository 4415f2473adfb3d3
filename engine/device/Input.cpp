#include "engine/device/Input.h"

void Input::PrintControllerInfo() {}
