/*
 * Each call hands straight on to Channel's static Join, Leave or PurgeAll with the same arguments.
 */
#include "engine/scene/ActorChannel.h"

#include "engine/scene/Channel.h"

Channel* ActorChannel_Join(Actor* actor, const Hash& name, u8 flags) { return Channel::Join(actor, name, flags); }

void ActorChannel_Leave(Channel* channel, Actor* actor) { Channel::Leave(channel, actor); }

void ActorChannel_PurgeAll() { Channel::PurgeAll(); }
