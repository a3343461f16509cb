#!/usr/bin/env bash
# The app installed as a distribution packages it: `cmake --install` into a DESTDIR under the
# prefix /usr, stripped as packages are. Checks the desktop entry and the AppStream metadata with
# their validators, that no installed file names the build or source folder, that the modules
# resolve, and that the installed program prints its version and shows its window from the
# installed tree alone (its modules found relative to it). Prints what it found.
#   check-install.sh <build folder> <source folder> <version>
set -euo pipefail
build=$1 source=$2 version=$3
id=io.qvb.hearthlark
dest=$(mktemp -d -t hearthlark-install.XXXXXX)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$dest" cmake --install "$build" --prefix /usr --strip >/dev/null
root="$dest/usr"
echo "installed files: $(find "$root" -type f | wc -l)"
(cd "$root" && find . -type f | sort | sed 's|^\./|  /usr/|')

for file in bin/hearthlark share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
            share/icons/hicolor/scalable/apps/$id.svg share/hearthlark/translations/hearthlark_en.qm; do
  [ -f "$root/$file" ] || fail "missing /usr/$file"
done
for size in 16 22 24 32 48 64 128 256 512; do
  [ -f "$root/share/icons/hicolor/${size}x${size}/apps/$id.png" ] || fail "missing the ${size}x${size} icon"
done
modules=$(find "$root/lib" -path '*/hearthlark/libhearthlark-*.so' | sort)
[ "$(echo "$modules" | grep -c .)" = 2 ] || fail "expected the two modules in a private library folder: $modules"
for module in $modules "$root/bin/hearthlark"; do
  if ldd "$module" | grep -q 'not found'; then fail "$module: $(ldd "$module" | grep 'not found')"; fi
done

echo "desktop-file-validate:"
desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
echo "  (no findings)"
echo "appstreamcli validate:"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" | sed 's/^/  /' || fail "appstreamcli validate"

if grep -rlF -e "$(cd "$build" && pwd -P)" -e "$(cd "$source" && pwd -P)" "$dest"; then
  fail "the files above name the build or source folder"
fi
echo "no installed file names the build or source folder"

out=$("$root/bin/hearthlark" --version)
echo "--version: $out"
[[ "$out" == "hearthlark $version (build "*")" ]] || fail "unexpected version line"

# The window from the installed tree: it shows its first frame and quits.
shown=$(HEARTHLARK_FIRST_FRAME=quit timeout 60 "$root/bin/hearthlark" </dev/null) || fail "the installed program failed to show its window"
[ "$shown" = "first frame" ] || fail "no first frame: $shown"
echo "the installed program showed its window"
