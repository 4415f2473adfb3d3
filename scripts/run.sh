#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the game: the launcher
# runs in build/, where it loads Data/Game.so with the boot data root
# (Data/Game.pak). Words given to this script go to the game after the
# launcher's own (e.g. scripts/run.sh -lang fr).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" build
cd "$root/build"
for need in launcher/launcher Data/Game.so Data/Game.pak; do
  if [ ! -e "$need" ]; then
    echo "run.sh: build/$need is missing after the build" >&2
    exit 1
  fi
done
exec ./launcher/launcher "$@"
