#!/usr/bin/env bash
# Checks that every #include of the engine, the game, the host and the
# launcher points down the layers, and fails on one that points up.
#   scripts/check-layers.sh [source root]
#
# The layers, lowest first; a file may include its own layer and those below:
#   engine/core
#   engine/device      (the devices: pads, sound; the renderer reads them)
#   engine/render
#   engine/physics
#   engine/scene
#   game/model
#   game/behaviours
#   host
#   launcher
#   tools              (the content writers and tools: nothing above includes them)
# Includes are read as written: "engine/x/y.h" from the source root, any other
# quoted name (including "../") from the including file's folder. System
# includes (<...>) are not ours. The build refuses the same includes (each
# layer's library sees only the headers of the layers below it); this check
# names them all at once and also runs without a build.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

layers=(engine/core engine/device engine/render engine/physics engine/scene
        game/model game/behaviours host launcher tools)

dirs=()
for dir in "${layers[@]}"; do
  [ -d "$dir" ] && [ "$dir" != tools ] && dirs+=("$dir")  # tools: the top, may include anything
done
[ ${#dirs[@]} -gt 0 ] || { echo "layers: no layer folders below $root"; exit 0; }

# One pass over every quoted include: grep gives "file:line:text"; awk
# resolves the name, ranks both ends and prints each include that points up.
{ grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' --include='*.hpp' \
     --include='*.cpp' --include='*.cc' --include='*.c' --include='*.inl' "${dirs[@]}" || true; } |
awk -v order="${layers[*]}" '
  function rank(path,   i) {
    for (i = 1; i <= n; ++i) if (index(path, layer[i] "/") == 1) return i
    if (path ~ /^(tests|bench|fuzz)\//) return n + 1
    return 0
  }
  # "a/b/../c/./d" -> "a/c/d"
  function normal(path,   parts, k, i, out, top) {
    k = split(path, parts, "/"); top = 0
    for (i = 1; i <= k; ++i) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == "..") { if (top > 0) --top; else out[++top] = ".."; continue }
      out[++top] = parts[i]
    }
    path = ""
    for (i = 1; i <= top; ++i) path = path (i > 1 ? "/" : "") out[i]
    return path
  }
  BEGIN { n = split(order, layer, " "); bad = 0; count = 0 }
  {
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    name = substr(rest, length(line) + 2)
    sub(/^[^"]*"/, "", name); sub(/".*/, "", name)
    if (name ~ /^(engine|game|host|launcher|tools|tests|bench|fuzz)\//) target = normal(name)
    else { folder = file; sub(/\/[^\/]*$/, "", folder); target = normal(folder "/" name) }
    own = rank(file); r = rank(target); ++count
    if (r > own) {
      printf "%s:%s: includes \"%s\": %s may include only its own layer and the layers below it\n", file, line, name, layer[own]
      bad = 1
    }
  }
  END {
    if (bad) {
      printf "Layers point one way (%s): a lower layer asks a higher one through a hook the higher one installs at start-up.\n", order
      exit 1
    }
    printf "layers: %d includes checked, none points up\n", count
  }'
