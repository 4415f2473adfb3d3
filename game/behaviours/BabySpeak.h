#pragma once
// "Baby Speak", the one behaviour of the sound list (class 7): a sound actor
// that plays the word the baby has just said. The level makes the actor
// anew each time the word is to be heard; on its first step the behaviour
// gets the word's sound (BabyWords::GetSound) from the sound engine, hands
// it to the actor (Sound::AdoptSfx: the actor plays it and gives it back
// when it stops or goes) and stops. An empty word, or a sound that cannot
// be loaded, gives the actor nothing to play.
class CBehavior;

CBehavior* MakeBabySpeak();
