#!/usr/bin/env bash
# Fills the fuzz targets' seed corpora from what our tools make: the stores
# rdbc compiles, the archives pakc packs, the scenes scenec writes, the fonts
# fontc renders and the fixture pictures of the image tests, all found in a
# build folder's fixtures (made by the normal build, which builds the tools).
# The hand-made seeds of fuzz/corpus/<Name> are copied along (the save
# card's sealed ones are written by fuzz/savecard-seeds.py).
#   fuzz/seed-corpora.sh [fixtures folder] [output folder]
# defaults: build/fixtures and build-asan/corpus; the output gets one folder
# per fuzz target, <output>/<Name>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures=${1:-$root/build/fixtures}
out=${2:-$root/build-asan/corpus}
tools=$(cd "$fixtures/.." 2>/dev/null && pwd)/tools
max_bytes=$((1024 * 1024))

if [ ! -d "$fixtures" ]; then
  echo "seed-corpora: no fixtures in $fixtures (build the tools and the fixtures target first)" >&2
  exit 1
fi

# seed <target> <file>...: copies each regular file of at most max_bytes,
# named by its path below the fixtures so that equal base names stay apart.
seed() {
  local target=$1; shift
  mkdir -p "$out/$target"
  local f name
  for f in "$@"; do
    [ -f "$f" ] || continue
    [ "$(stat -c %s "$f")" -le "$max_bytes" ] || continue
    name=${f#"$fixtures"/}
    name=${name#"$root"/}
    cp "$f" "$out/$target/${name//\//_}"
  done
}

# seed_find <target> <folder> <find name patterns...>
seed_find() {
  local target=$1 dir=$2; shift 2
  [ -d "$dir" ] || return 0
  local files=()
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$dir" -type f \( "$@" \) -print0 | sort -z)
  [ ${#files[@]} -eq 0 ] || seed "$target" "${files[@]}"
}

rm -rf "$out"
mkdir -p "$out"

# Hand-made seeds first, so every target has its corpus folder.
for d in "$root"/fuzz/corpus/*/; do
  name=$(basename "$d")
  mkdir -p "$out/$name"
  cp -r "$d." "$out/$name/"
done

# rdbc: the compiled stores of the fixture data root; the particle reader
# reads the same store format.
seed_find RDb "$fixtures/root" -name '*.bin'
seed_find ParticleRecords "$fixtures/root" -name '*.bin'
# rdbc: the room object templates of the game test root.
seed_find RoomObjectTemplate "$fixtures/gameroot/template" -name '*.bin'
# rdbc: the content's rooms and menu screens (their level keys and
# behaviours), entered as a room level.
seed_find GameLevel "$fixtures/gameroot/levels" -name 'Room_*.bin' -o -name 'Menu_*.bin' -o -name 'MgQA_*.bin' \
  -o -name 'PhtCom_*.bin' -o -name 'Photo_*.bin' -o -name 'BootScreen.bin' -o -name 'Test*.bin'
# pakc: the fixture archive, and the same tree packed without compression.
seed_find PakArchive "$fixtures/pak" -name '*.pak'
if [ -x "$tools/pakc" ] && [ -d "$root/tests/data/pakroot" ]; then
  mkdir -p "$out/PakArchive"
  "$tools/pakc" -0 "$root/tests/data/pakroot" "$out/PakArchive/pakroot_plain.pak" >/dev/null
fi
# scenec: every scene and format version of the fixtures; its input as well.
seed_find SceneFile "$fixtures/scenes" -name '*.r'
seed_find ObjInput "$root/tests/data/scenes" -name '*.obj'
# partc: every partition fixture (trees, octants, every record layout).
seed_find Partition "$fixtures/partitions" -name '*.b'
# fontc: the fixture fonts.
seed_find FontFile "$fixtures/root/fonts" -name '*.fnt'
# Pictures: the image fixtures and the fonts' glyph pages.
seed_find ImageBMP "$fixtures/images" -name '*.bmp'
seed_find ImageTGA "$fixtures/images" -name '*.tga'
seed_find ImageTGA "$fixtures/root/fonts" -name '*.tga'
seed_find ImageGIF "$fixtures/images" -name '*.gif'
seed_find JpegDecode "$fixtures/images" -name '*.jpg'

# sfxc: the sound fixtures' samples. musc: each module alone and joined to
# its numbered samples by "--8<--" lines, as the module fuzz target reads it.
seed_find SfxFile "$fixtures/sound" -name '*.sfx'
seed_find MusFile "$fixtures/sound" -name '*.mus'
for mus in "$fixtures"/sound/audio/*.mus; do
  [ -f "$mus" ] || continue
  n=$(od -An -tu1 -N1 "$mus" | tr -d ' ')
  numbers=$(od -An -tu1 -j1 -N"$n" "$mus")
  {
    cat "$mus"
    for k in $numbers; do
      printf '\n--8<--\n'
      cat "$(dirname "$mus")/$k.sfx"
    done
  } > "$out/MusFile/with_samples_$(basename "$mus")"
done

# rdbc: the menus' templates and levels, each after a few option steps
# The text editor's data root: the language list, the editor's store and the
# two language stores, joined by "--8<--" lines as its fuzz target reads them.
if [ -d "$fixtures/textroot" ]; then
  mkdir -p "$out/TextDatabase"
  {
    cat "$fixtures/textroot/LangSets.bin"
    for f in Languages English Russian; do
      printf '\n--8<--\n'
      cat "$fixtures/textroot/languages/$f.bin"
    done
  } > "$out/TextDatabase/textroot"
fi
# Palettes: a capacity byte, then a 770-byte palette with its count (200),
# and a whole 768-byte one.
mkdir -p "$out/PaletteFile"
{ printf '\377'; head -c 768 /dev/zero | tr '\0' '\7'; printf '\000\310'; } > "$out/PaletteFile/count_200"
{ printf '\020'; head -c 768 /dev/zero | tr '\0' '\7'; } > "$out/PaletteFile/whole_768"
# (a count byte, then set 5 with wrap, next, previous, refresh with reset).
if [ -d "$fixtures/menuroot" ]; then
  mkdir -p "$out/MenuTemplate"
  while IFS= read -r -d '' f; do
    name=${f#"$fixtures"/}
    { printf '\x04\x2c\x01\x02\x07'; cat "$f"; } > "$out/MenuTemplate/${name//\//_}"
  done < <(find "$fixtures/menuroot" -name '*.bin' -print0 | sort -z)
fi

for d in "$out"/*/; do
  echo "$(basename "$d"): $(find "$d" -type f | wc -l) seeds"
done
