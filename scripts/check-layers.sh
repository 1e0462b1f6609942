#!/usr/bin/env bash
# Checks that the libraries under src/ depend one way. From the bottom: core, world, render/math
# (matrices, cameras, picking: no OpenGL), gameplay (the rules), render, worldrender, net, then
# scene and menu side by side, then app. The world tool stands beside render/math: it may use
# core and world only. render/math counts as a folder of its own. OpenGL and SDL headers are
# included only in render (not render/math), worldrender, app and the menu's platform file. A
# file includes headers of its own folder and of lower layers only (scene and menu never each
# other), a library links only libraries of its own folder or of lower layers, and the links hold no
# cycle; the suffixes of a world's files are spelled in world/WorldFiles only. Prints each
# violation; exits 1 if there is any.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
declare -A rank=([core]=0 [world]=1 [render/math]=2 [worldtool]=2 [gameplay]=3 [render]=4 [worldrender]=5 [net]=6
  [scene]=7 [menu]=7 [app]=8)
status=0

# below FROM TO: true when folder FROM may depend on folder TO.
below() {
  [ "$1" = "$2" ] && return 0
  [ -n "${rank[$1]:-}" ] && [ -n "${rank[$2]:-}" ] && [ "${rank[$2]}" -lt "${rank[$1]}" ]
}

# The layer of a path under src/ ("render/math/Camera.h" -> render/math, "world/Face.h" -> world).
layer() {
  case $1 in
    render/math/*) echo render/math ;;
    *) echo "${1%%/*}" ;;
  esac
}

while IFS=: read -r file line text; do
  from=$(layer "${file#"$root"/src/}")
  to=$(layer "$(sed -E 's/^[[:space:]]*#[[:space:]]*include "([A-Za-z0-9_/.]+)".*/\1/' <<<"$text")")
  if ! below "$from" "$to"; then
    echo "layers: ${file#"$root"/}:$line ($from) includes a header of $to"
    status=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include "[A-Za-z0-9_]+/' "$root/src" --include='*.h' --include='*.cpp')

# OpenGL and SDL headers (<GL/...>, <SDL...>) belong to the drawing and the platform: render
# (not render/math), worldrender, app and the menu's platform file only.
while IFS=: read -r file line text; do
  rel=${file#"$root"/src/}
  case $rel in
    render/math/*) ;;
    render/* | worldrender/* | app/* | menu/MenuGame.cpp) continue ;;
  esac
  header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*(<[^>]*>).*/\1/' <<<"$text")
  echo "layers: src/$rel:$line includes $header outside render, worldrender, app and the menu's platform"
  status=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(GL/|SDL)' "$root/src" --include='*.h' --include='*.cpp')

# Which folder defines each library or program, then every link between two of the project's libraries.
declare -A home
for cm in "$root"/src/*/CMakeLists.txt; do
  dir=$(basename "$(dirname "$cm")")
  for t in $(grep -oE '(add_library|add_executable|tov_library)\([A-Za-z0-9_-]+' "$cm" | sed -E 's/.*\(//'); do home[$t]=$dir; done
done
home[tov_render_math]=render/math  # built from src/render/math by render's CMakeLists.txt
edges=$(for cm in "$root"/src/*/CMakeLists.txt; do
  tr '\n' ' ' <"$cm" | grep -oE 'target_link_libraries\([^)]*\)' | sed -E 's/[()]/ /g' |
    awk '{ for (i = 3; i <= NF; ++i) if ($i ~ /^tov_/) print $2, $i }'
done)
while read -r from to; do
  [ -n "$from" ] || continue
  if [ -z "${home[$to]:-}" ] || ! below "${home[$from]}" "${home[$to]}"; then
    echo "layers: $from (${home[$from]}) links $to (${home[$to]:-not a library under src/})"
    status=1
  fi
done <<<"$edges"
if ! tsort <<<"$edges" >/dev/null 2>&1; then
  echo "layers: the library links hold a cycle:"
  tsort <<<"$edges" 2>&1 >/dev/null | sed 's/^/  /'
  status=1
fi

# The files of a world's set are named in one unit; everyone else asks it (world/WorldFiles.h).
while IFS=: read -r file line _; do
  echo "layers: ${file#"$root"/}:$line spells a world file's suffix (world/WorldFiles.h names them)"
  status=1
done < <(grep -rnE '"[^"]*\.(edescr|entities|spawnpos|adescr|animals)"' "$root/src" --include='*.h' --include='*.cpp' |
  grep -vE "^$root/src/world/WorldFiles\.(h|cpp):")

[ $status -eq 0 ] && echo "layers: every include and library link points down"
exit $status
