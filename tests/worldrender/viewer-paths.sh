#!/usr/bin/env bash
# Runs the landscape viewer on the buffer-object path, then again with OpenGL reported as 1.3
# (the client-array path), each under its own virtual X server; the second run compares its
# pictures with the first's.
set -u
viewer=$1
here=$(cd "$(dirname "$0")" && pwd)
rm -rf vbo arrays && mkdir -p vbo arrays
"$here/../with-xvfb.sh" "$viewer" vbo || exit 1
MESA_GL_VERSION_OVERRIDE=1.3 "$here/../with-xvfb.sh" "$viewer" arrays --compare vbo || exit 1
