#include "engine/scene/Actor.h"

Actor::~Actor() = default;
