#!/bin/sh
# Makes the speech tests' recordings (kept in the repository; run again only
# to change them): a synthetic voice (espeak-ng) resampled by sox to 16 kHz
# mono 16-bit, with half a second of silence before the speech and after it.
#   hello.wav        a word of the test word list
#   water.wav        a word the models know but the test word list lacks
#   apple-water.wav  two words in one breath
#   banana-1500.wav  one word in exactly 1.5 s (the benchmark's utterance)
#   mama.wav         a word of the game's content (the microphone menu's tests)
# sox runs repeatable and without dither, so the files come out the same.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

say() {
  espeak-ng -v en-us+f2 -s 140 -w "$tmp/voice.wav" "$2"
  shift 2
  sox -R -D "$tmp/voice.wav" -r 16000 -c 1 -b 16 "$@"
}

say hello "hello" hello.wav pad 0.5 0.5
say water "water" water.wav pad 0.5 0.5
say two "apple water" apple-water.wav pad 0.5 0.5
say banana "banana" banana-1500.wav pad 0.3 0.5 trim 0 1.5
# The female voice runs "mama" into two words for the game's small word
# list; a slower male voice says one.
say_as() {
  espeak-ng -v "$1" -s "$2" -w "$tmp/voice.wav" "$3"
  shift 3
  sox -R -D "$tmp/voice.wav" -r 16000 -c 1 -b 16 "$@"
}
say_as en-us+m3 130 "mama" mama.wav pad 0.5 0.5
