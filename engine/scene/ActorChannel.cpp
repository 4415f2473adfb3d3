#include "engine/scene/ActorChannel.h"

Channel* ActorChannel_Join(Actor*, const Hash&, u8) { return nullptr; }

void ActorChannel_Leave(Channel*, Actor*) {}
void ActorChannel_PurgeAll() {}
