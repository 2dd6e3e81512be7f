#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program. Any
# arguments are passed to it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"
bash "$here/scripts/build.sh" "$here/build"
exec "$here/build/bin/zarvo-driver" "$@"
