#pragma once
// The actor's side of channel membership: joining the template's channel at
// set-up and leaving it at destruction.
#include "engine/core/Hash.h"
#include "engine/core/Types.h"

class Actor;
class Channel;

// The channel of that name with the actor as a member (flags: 0x1 sends,
// 0x2 receives), or null for an empty name.
Channel* ActorChannel_Join(Actor* actor, const Hash& name, u8 flags);
// Leaves the channel (null: nothing).
void ActorChannel_Leave(Channel* channel, Actor* actor);
// Drops channels without members and signals whose ends left (each new
// pool starts with it).
void ActorChannel_PurgeAll();
