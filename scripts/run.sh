#!/usr/bin/env bash
# Installs what is missing and builds everything. The program has no window
# yet, so there is nothing to start.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"
bash "$here/scripts/build.sh" "$here/build"
