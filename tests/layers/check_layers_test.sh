#!/usr/bin/env bash
# scripts/check-layers.sh passes on the source tree and refuses, on a scratch
# tree, each kind of include that points up a layer while letting the
# downward ones through.
set -euo pipefail
src=$1
check=$src/scripts/check-layers.sh
bash "$check" "$src"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/engine/{core,device,render,physics,scene} "$scratch"/host "$scratch"/tools/lib
printf '#include "engine/core/Types.h"\n#include "Near.h"\n' > "$scratch/engine/core/Low.cpp"
printf '#include "engine/core/Low.h"\n#include "engine/device/Pad.h"\n#include "../core/Low.h"\n' \
  > "$scratch/engine/render/Draw.cpp"
printf '#include "engine/render/Draw.h"\n#include "engine/scene/Actor.h"\n' > "$scratch/host/View.cpp"
printf '#include "host/View.h"\n' > "$scratch/tools/lib/Writer.cpp"
out=$(bash "$check" "$scratch") || { echo "a tree of downward includes was refused:"; echo "$out"; exit 1; }

expect_refused() {  # file, include line, what the message must name
  local file=$1 line=$2
  printf '%s\n' "$line" >> "$scratch/$file"
  if out=$(bash "$check" "$scratch"); then
    echo "not refused: $file: $line"
    exit 1
  fi
  grep -qF "$file" <<<"$out" || { echo "the message does not name $file:"; echo "$out"; exit 1; }
  # Take the line out again for the next case.
  sed -i '$d' "$scratch/$file"
}
expect_refused engine/core/Low.cpp '#include "engine/render/Draw.h"'
expect_refused engine/core/Low.cpp '#include "../scene/Actor.h"'
expect_refused engine/core/Low.cpp '  #  include "host/View.h"'
expect_refused engine/device/Pad.h '#include "engine/render/Draw.h"'
expect_refused engine/render/Draw.cpp '#include "engine/physics/Body.h"'
expect_refused engine/scene/Actor.h '#include "tools/lib/Writer.h"'
expect_refused host/View.cpp '#include "tools/lib/Writer.h"'
bash "$check" "$scratch" > /dev/null
echo "the layering check refuses upward includes"
