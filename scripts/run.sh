#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" build
if [ -x "$root/build/launcher/launcher" ]; then
  cd "$root/build"
  exec ./launcher/launcher "$@"
fi
echo "Built everything in build/. The game window does not exist yet:"
echo "the launcher and the host window come with later work (see README.md)."
